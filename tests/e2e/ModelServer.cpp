/*
 * Plays a model's HTTP API for the tests. Each request passes to answer(), which picks the page
 * evidence, the wanted fields and the picture out of the body, keeps them for requests(), and
 * builds the reply from the evidence's texts alone. The mutex guards the list of kept requests,
 * and requests() hands out a copy, so a test can read it while more requests come in.
 */
#include "ModelServer.h"

#include "Base64.h"
#include "ProviderAnswers.h"

#include <regex>

namespace tavlen::test {

namespace {

constexpr std::string_view evidencePrefix = "Structured page evidence:\n";
constexpr std::string_view imagePrefix = "data:image/png;base64,";

// The readable texts of the evidence, in document order: each record's text and its whole fragments' texts.
void collectTexts(const nlohmann::json& value, std::vector<std::string>& texts)
{
    if (value.is_object()) {
        // A partial record loses only its own text; the loop below still descends into its
        // members, so whole fragments within it are collected.
        if (value.contains("text") && value["text"].is_string() && !value.value("partial", false)) {
            texts.push_back(value["text"].get<std::string>());
        }
        for (const auto& [key, member] : value.items()) {
            if (key != "text") {
                collectTexts(member, texts);
            }
        }
    } else if (value.is_array()) {
        for (const auto& element : value) {
            collectTexts(element, texts);
        }
    }
}

} // namespace

ModelServer::ModelServer()
{
    m_server.setHandler([this](const RecordedRequest& request) { return answer(request); });
}

std::string ModelServer::baseURL() const
{
    return m_server.baseURL() + "/v1/";
}

std::vector<ModelServer::Request> ModelServer::requests() const
{
    const std::lock_guard guard(m_mutex);
    return m_requests;
}

ScriptedAnswer ModelServer::answer(const RecordedRequest& recorded)
{
    if (recorded.method == "GET" && recorded.path == "/v1/models") {
        return ScriptedAnswer::json(200, {{"object", "list"}, {"data", {{{"id", modelName}, {"object", "model"}}}}});
    }
    if (recorded.path != "/v1/responses") {
        return ScriptedAnswer::json(404, {{"error", {{"message", "no such path"}}}});
    }
    Request request;
    nlohmann::json fields = nlohmann::json::array();
    const nlohmann::json body = recorded.jsonBody();
    for (const auto& content : body.at("input").at(0).at("content")) {
        if (content.value("type", "") == "input_image") {
            const std::string url = content.at("image_url");
            if (url.starts_with(imagePrefix)) {
                request.crop = decodePng(base64Decode(url.substr(imagePrefix.size())).value_or(""), 1u << 26);
            }
            continue;
        }
        const std::string text = content.value("text", "");
        // Text parts are told apart by how they start: the evidence by its prefix, the field list
        // by the bracket of a JSON array. Other text is ignored.
        if (text.starts_with(evidencePrefix)) {
            request.evidence = nlohmann::json::parse(text.substr(evidencePrefix.size()));
        } else if (text.starts_with("[")) {
            fields = nlohmann::json::parse(text);
        }
    }
    collectTexts(request.evidence, request.texts);
    {
        // Kept before the answer is chosen, so a request answered with a failure shows up too.
        const std::lock_guard guard(m_mutex);
        m_requests.push_back(request);
    }

    nlohmann::json values = nlohmann::json::object();
    const std::regex number(R"([0-9]+(\.[0-9]+)?)");
    for (const auto& field : fields) {
        for (const std::string& text : request.texts) {
            std::smatch match;
            // A Number field moves on to the next text until one has digits: "€ 49.90" gives 49.9.
            // Other fields take the first text.
            if (field.value("type", "") == "Number" && std::regex_search(text, match, number)) {
                values[field.at("id").get<std::string>()] = std::stod(match.str());
                break;
            }
            if (field.value("type", "") != "Number") {
                values[field.at("id").get<std::string>()] = text;
                break;
            }
        }
    }
    // One field without a value turns the whole answer into a failure. It still goes out with
    // status 200, as the model's own answer and not a transport error.
    if (values.size() != fields.size()) {
        return ScriptedAnswer::json(200, openAIAnswer("report_failure", {{"reason", "not_found"}}));
    }
    return ScriptedAnswer::json(200, openAIAnswer("submit_readings", submitReadings(values)));
}

} // namespace tavlen::test
