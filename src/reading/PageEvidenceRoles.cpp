/*
 * Sorts roles into fixed sets and lower-cases a role so that it can be looked up in them. The
 * projection lowers each role once and passes the result to the tests, which compare exact bytes,
 * so "Button" matches nothing until it is lowered. A role found in no set counts there as a named
 * node, and as a container only if it has structure.
 */
#include "PageEvidenceRoles.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>

namespace tavlen::PageEvidenceProjection {
namespace {

constexpr std::array<std::string_view, 6> genericRoles{"generic", "none", "presentation", "paragraph", "group", ""};
// The stated size must equal the number of names: spare slots would be empty views, and the empty
// role would then match this set too.
constexpr std::array<std::string_view, 6> graphicRoles{"img", "image", "canvas", "svg", "video", "separator"};
constexpr std::array<std::string_view, 24> controlRoles{
    "button", "checkbox",   "radio",     "switch",   "textbox",          "searchbox",     "combobox", "listbox",
    "option", "menu",       "menubar",   "menuitem", "menuitemcheckbox", "menuitemradio", "tab",      "tablist",
    "slider", "spinbutton", "scrollbar", "tree",     "treeitem",         "grid",          "treegrid", "link",
};
// A role that is also a control never makes a container in decideEntries, so "grid" keeps its own
// box while "table" does not.
constexpr std::array<std::string_view, 33> structuralRoles{
    "heading",
    "table",
    "grid",
    "treegrid",
    "rowgroup",
    "row",
    "cell",
    "gridcell",
    "columnheader",
    "rowheader",
    "layouttable",
    "layouttablerow",
    "layouttablecell",
    "list",
    "listitem",
    "listbox",
    "tree",
    "treeitem",
    "descriptionlist",
    "descriptionlistterm",
    "descriptionlistdetail",
    "term",
    "definition",
    "article",
    "navigation",
    "complementary",
    "banner",
    "contentinfo",
    "region",
    "section",
    "form",
    "dialog",
    "alertdialog",
};
constexpr std::array<std::string_view, 3> documentRoles{"main", "rootwebarea", "webarea"};

template <std::size_t N> bool contains(const std::array<std::string_view, N>& set, std::string_view role)
{
    return std::find(set.begin(), set.end(), role) != set.end();
}

} // namespace

bool isGenericRole(std::string_view role)
{
    return contains(genericRoles, role);
}

bool isGraphicRole(std::string_view role)
{
    return contains(graphicRoles, role);
}

bool isControlRole(std::string_view role)
{
    return contains(controlRoles, role);
}

bool isStructuralRole(std::string_view role)
{
    return contains(structuralRoles, role);
}

bool isDocumentRole(std::string_view role)
{
    return contains(documentRoles, role);
}

std::string lowercasedRole(std::string_view role)
{
    std::string lowered(role);
    bool ascii = true;
    // Lowers in place until the first byte outside ASCII; from there the half-lowered copy is
    // given up and the whole role goes through ICU.
    for (char& c : lowered) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    if (ascii) {
        return lowered;
    }
    // Some letters outside ASCII lower-case into it (the Kelvin sign into "k"), so a role spelled with them
    // still matches its set.
    lowered.clear();
    // Reads the original role and appends to the string, which is why that was cleared first. The
    // root locale keeps the result independent of the user's language; Turkish rules would turn
    // "I" into a dotless letter that matches no set.
    icu::UnicodeString::fromUTF8(icu::StringPiece(role.data(), static_cast<std::int32_t>(role.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(lowered);
    return lowered;
}

} // namespace tavlen::PageEvidenceProjection
