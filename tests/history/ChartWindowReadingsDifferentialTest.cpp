#include "ChartWindowReadings.h"
#include "MonitorStoreError.h"
#include "ReferenceChartWindowReadings.h"
#include "SqliteConnection.h"
#include "WorkspaceFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <sstream>
#include <stop_token>
#include <variant>

// The walks over the history index against the statements with window functions they replaced: the same samples
// (names byte for byte), the same latest stored fields in the same order, and the same failure, over hand-made
// histories, random ones full of equal start times, stored data that breaks the rules, and a year of checks.
namespace tavlen {
namespace {

using Outcome = std::variant<ChartWindowReadings, std::string>;

std::string describe(const ChartReading& r)
{
    std::ostringstream text;
    text << r.checkID.lowercaseString() << " " << r.fieldID.lowercaseString() << " t=" << r.timeMilliseconds << " #"
         << r.ordinal << " '" << r.fieldName << "' "
         << (r.value.isNumber() ? std::to_string(r.value.number()) : r.value.text());
    return text.str();
}

// Exact equality, names and texts byte for byte.
void expectSame(const Outcome& actual, const Outcome& expected, const std::string& where)
{
    SCOPED_TRACE(where);
    ASSERT_EQ(actual.index(), expected.index())
        << (actual.index() == 1 ? "new failed: " + std::get<1>(actual) : "reference failed: " + std::get<1>(expected));
    if (actual.index() == 1) {
        EXPECT_EQ(std::get<1>(actual), std::get<1>(expected));
        return;
    }
    const ChartWindowReadings& a = std::get<0>(actual);
    const ChartWindowReadings& e = std::get<0>(expected);
    EXPECT_EQ(a.latestFields, e.latestFields);
    EXPECT_EQ(a.checks, e.checks);
    ASSERT_EQ(a.samples.size(), e.samples.size());
    for (std::size_t i = 0; i < a.samples.size(); ++i) {
        const ChartReading& x = a.samples[i];
        const ChartReading& y = e.samples[i];
        const bool same = x.checkID == y.checkID && x.fieldID == y.fieldID &&
                          x.timeMilliseconds == y.timeMilliseconds && x.ordinal == y.ordinal &&
                          x.fieldName == y.fieldName && x.value == y.value;
        ASSERT_TRUE(same) << "sample " << i << ": " << describe(x) << " instead of " << describe(y);
    }
}

class ChartWindowReadingsDifferentialTest : public test::WorkspaceFixture
{
protected:
    template <class Read> Outcome outcomeOf(Read read, const ChartWindow& window)
    {
        try {
            return finish(m_database.read(
                [this, read, window](SqliteConnection& c) -> Outcome { return read(c, m_monitor, window); }));
        } catch (const MonitorStoreError& error) {
            return "store error " + std::to_string(static_cast<int>(error.kind()));
        } catch (const std::exception& error) {
            return std::string("other error: ") + error.what();
        }
    }

    // The walk as the app runs it (one walk for these small windows) and with the window cut into runs read side by
    // side, against the statements.
    void expectSameFor(const ChartWindow& window, const std::string& what = {})
    {
        const Outcome expected = outcomeOf(&test::referenceChartWindowReadings, window);
        const std::string where = what + " window [" + std::to_string(window.startMilliseconds) + ", " +
                                  std::to_string(window.endMilliseconds) + ")";
        for (const ChartWindowSlicing& slicing : {ChartWindowSlicing{}, m_sliced}) {
            const auto read = [&slicing](SqliteConnection& c, const Uuid& monitor, const ChartWindow& w) {
                return ChartWindowReadings::read(c, monitor, w, {}, slicing);
            };
            expectSame(outcomeOf(read, window), expected, where + " in " + std::to_string(slicing.slices) + " runs");
        }
    }

    // Every window between the given times, their ends on the stored starts and beside them (offsets).
    void expectSameForWindowsOver(const std::vector<std::int64_t>& times,
                                  const std::string& what = {},
                                  const std::vector<std::int64_t>& offsets = {0, 1})
    {
        std::vector<std::int64_t> edges;
        for (const std::int64_t t : times) {
            for (const std::int64_t offset : offsets) {
                edges.push_back(t + offset);
            }
        }
        std::sort(edges.begin(), edges.end());
        edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
        for (std::size_t i = 0; i < edges.size(); ++i) {
            for (std::size_t j = i + 1; j < edges.size(); ++j) {
                expectSameFor({edges[i], edges[j]}, what);
                if (HasFatalFailure()) {
                    return;
                }
            }
        }
    }

    // Stores a check; readings are (field id as stored, name, value SQL: "number 1.5" or "text 'a'").
    void addCheck(const std::string& id,
                  std::int64_t startedAt,
                  const std::vector<std::tuple<std::string, std::string, std::string>>& readings,
                  bool failed = false)
    {
        std::string sql = "INSERT INTO monitor_checks (id, monitor_id, started_at_ms, completed_at_ms, error_code, "
                          "error_message) VALUES ('" +
                          id + "', '" + m_monitor.lowercaseString() + "', " + std::to_string(startedAt) + ", " +
                          std::to_string(startedAt + 5) + (failed ? ", 'x', 'Failed.')" : ", NULL, NULL)") + ";";
        int position = 0;
        for (const auto& [field, name, value] : readings) {
            const bool number = value.rfind("number ", 0) == 0;
            const std::string literal = value.substr(value.find(' ') + 1);
            sql += "INSERT INTO check_readings VALUES ('" + id + "', " + std::to_string(position++) + ", '" + field +
                   "', '" + name + "', " + (number ? "'number', " + literal + ", NULL" : "'text', NULL, " + literal) +
                   ");";
        }
        m_script += sql;
    }

    void store()
    {
        execute(m_script);
        m_script.clear();
    }

    Uuid m_monitor = insertMonitor();
    std::string m_script;
    // Every window of two checks or more cut into three runs.
    ChartWindowSlicing m_sliced{2, 3};
};

std::string checkID(int n)
{
    char text[37];
    std::snprintf(text, sizeof text, "c0000000-0000-4000-8000-%012x", n);
    return text;
}

const std::string price = "aaaaaaaa-0000-4000-8000-00000000000a";
const std::string stock = "bbbbbbbb-0000-4000-8000-00000000000b";
const std::string former = "cccccccc-0000-4000-8000-00000000000c";

TEST_F(ChartWindowReadingsDifferentialTest, handMadeHistoriesReadTheSame)
{
    // Fields read in another order than their positions, a failed check, a check without readings, equal starts
    // ordered by id, a field read only early and one whose name and type changed.
    addCheck(
        checkID(1), 1000, {{price, "Price", "number 1"}, {stock, "Stock", "text 'a'"}, {former, "Old", "text 'x'"}});
    addCheck(checkID(2), 2000, {}, true);
    addCheck(checkID(3), 3000, {{price, "Price", "number 3"}});
    addCheck(checkID(4), 4000, {{stock, "Stock (old name)", "text 'd'"}, {price, "Price", "number 4"}});
    addCheck(checkID(6), 4000, {{price, "Price", "number 4.5"}});
    addCheck(checkID(5), 4000, {});
    addCheck(checkID(7), 5000, {{price, "Price", "number 5"}, {stock, "Stock", "number 7"}});
    addCheck(checkID(8), 6000, {{price, "Price", "number 6"}});
    store();
    expectSameForWindowsOver({1000, 2000, 3000, 4000, 5000, 6000});
}

// Readings stored between another monitor's, and a check's readings stored apart from each other: every reading of
// the monitor's checks is found wherever it is stored, and none of the other monitor's.
TEST_F(ChartWindowReadingsDifferentialTest, readingsStoredAmongAnotherMonitorsReadTheSame)
{
    const std::string other = insertMonitor("Other").lowercaseString();
    for (const int others : {1, 40}) {
        execute("DELETE FROM monitor_checks");
        for (int check = 1; check <= 8; ++check) {
            addCheck(checkID(check),
                     check * 100,
                     check == 4 ? std::vector<std::tuple<std::string, std::string, std::string>>{}
                                : std::vector<std::tuple<std::string, std::string, std::string>>{
                                      {price, "Price", "number " + std::to_string(check)}});
            store();
            for (int o = 0; o < others; ++o) {
                const std::string id = checkID(1000 + check * 100 + o);
                execute("INSERT INTO monitor_checks (id, monitor_id, started_at_ms, completed_at_ms) VALUES ('" + id +
                        "', '" + other + "', " + std::to_string(check * 100) + ", " + std::to_string(check * 100) +
                        "); INSERT INTO check_readings VALUES ('" + id + "', 0, '" + price +
                        "', 'Price', 'number', 9, NULL)");
            }
        }
        // The second reading of the second check comes long after its first.
        execute("INSERT INTO check_readings VALUES ('" + checkID(2) + "', 1, '" + stock +
                "', 'Stock', 'text', NULL, 'late')");
        expectSameForWindowsOver({100, 200, 300, 400, 500, 600, 700, 800}, std::to_string(others) + " others", {0});
        if (HasFatalFailure()) {
            return;
        }
    }
}

TEST_F(ChartWindowReadingsDifferentialTest, aMonitorWithoutChecksOrReadingsReadsTheSame)
{
    expectSameFor({0, 1000});
    addCheck(checkID(1), 500, {}, true);
    addCheck(checkID(2), 600, {});
    store();
    expectSameForWindowsOver({500, 600});
}

TEST_F(ChartWindowReadingsDifferentialTest, twoSpellingsOfOneFieldIdAndUpperCaseCheckIdsReadTheSame)
{
    std::string upperPrice = price;
    std::transform(upperPrice.begin(), upperPrice.end(), upperPrice.begin(), ::toupper);
    std::string upperCheck = checkID(2);
    std::transform(upperCheck.begin(), upperCheck.end(), upperCheck.begin(), ::toupper);
    addCheck(checkID(1), 100, {{price, "Price", "number 1"}, {upperPrice, "PRICE", "number 2"}});
    addCheck(upperCheck, 100, {{upperPrice, "Price", "number 3"}});
    addCheck(checkID(3), 200, {{price, "price", "number 4"}});
    store();
    expectSameForWindowsOver({100, 200});
}

// Two checks whose stored ids spell one UUID are two checks: each keeps the fields of its own readings (the
// statements gave the first both checks' fields and the second none).
TEST_F(ChartWindowReadingsDifferentialTest, checksWhoseIdsSpellOneUuidKeepTheirOwnFields)
{
    std::string upper = checkID(1);
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    addCheck(checkID(1), 100, {{price, "Price", "number 1"}});
    addCheck(upper, 200, {{stock, "Stock", "text 's'"}});
    store();
    const ChartWindowReadings read = finish(m_database.read([this](SqliteConnection& c) {
        return ChartWindowReadings::read(c, m_monitor, ChartWindow{0, 1000});
    }));
    ASSERT_EQ(read.checks.size(), 2u);
    EXPECT_EQ(read.checks[0].fieldIDs, ChartCheckFields({*Uuid::parse(price)}));
    EXPECT_EQ(read.checks[1].fieldIDs, ChartCheckFields({*Uuid::parse(stock)}));
}

// Damaged rows where each side reads them: the window's readings, its checks and its edges are decoded whole, the
// latest reading of each field only for its name and type, the others not at all.
TEST_F(ChartWindowReadingsDifferentialTest, storedDataThatBreaksTheRulesFailsWhereTheStatementsFailed)
{
    struct Damage
    {
        const char* what;
        std::string sql; // run on a history of five checks 100 apart, each reading price and stock
    };

    const auto reading = [](int check, const std::string& field) {
        return "WHERE check_id = '" + checkID(check) + "' AND field_id = '" + field + "'";
    };
    const std::vector<Damage> damages{
        {"a blank name", "UPDATE check_readings SET field_name = ' ' " + reading(2, price)},
        {"a name that is not UTF-8",
         "UPDATE check_readings SET field_name = CAST(x'C328' AS TEXT) " + reading(3, stock)},
        {"a blank latest name", "UPDATE check_readings SET field_name = '' " + reading(5, stock)},
        {"a number that is not finite", "UPDATE check_readings SET number_value = 9e999 " + reading(4, price)},
        {"a text with a number",
         "PRAGMA ignore_check_constraints = ON; UPDATE check_readings SET number_value = 1 " + reading(1, stock) +
             "; PRAGMA ignore_check_constraints = OFF"},
        {"a latest text with a number",
         "PRAGMA ignore_check_constraints = ON; UPDATE check_readings SET number_value = 1 " + reading(5, stock) +
             "; PRAGMA ignore_check_constraints = OFF"},
        {"a field id that is no UUID", "UPDATE check_readings SET field_id = 'price' " + reading(1, price)},
        {"a failed check with readings",
         "UPDATE monitor_checks SET error_code = 'x', error_message = 'Failed.' WHERE id = '" + checkID(3) + "'"},
        {"a failure without its message",
         "DELETE FROM check_readings WHERE check_id = '" + checkID(2) +
             "'; PRAGMA ignore_check_constraints = ON; UPDATE monitor_checks SET error_code = 'x' WHERE id = '" +
             checkID(2) + "'; PRAGMA ignore_check_constraints = OFF"},
        {"a failure message that is not UTF-8",
         "DELETE FROM check_readings WHERE check_id = '" + checkID(4) +
             "'; UPDATE monitor_checks SET error_code = 'x', error_message = CAST(x'C328' AS TEXT) WHERE id = '" +
             checkID(4) + "'"},
        {"a check id that is no UUID",
         "PRAGMA defer_foreign_keys = ON; UPDATE check_readings SET check_id = 'check' WHERE check_id = '" +
             checkID(3) + "'; UPDATE monitor_checks SET id = 'check' WHERE id = '" + checkID(3) + "'"},
    };
    for (const Damage& damage : damages) {
        execute("DELETE FROM monitor_checks");
        for (int check = 1; check <= 5; ++check) {
            addCheck(checkID(check),
                     check * 100,
                     {{price, "Price", "number " + std::to_string(check)}, {stock, "Stock", "text 's'"}});
        }
        store();
        execute(damage.sql);
        expectSameForWindowsOver({100, 200, 300, 400, 500}, damage.what, {0});
        if (HasFatalFailure()) {
            return;
        }
    }
}

// Random histories: few distinct start times (many equal ones), failed checks and checks without readings, five
// fields read in random subsets and orders, one of which changes its type, names that change.
TEST_F(ChartWindowReadingsDifferentialTest, randomHistoriesReadTheSame)
{
    const std::vector<std::string> fields{
        price, stock, former, "dddddddd-0000-4000-8000-00000000000d", "eeeeeeee-0000-4000-8000-00000000000e"};
    const std::vector<std::string> names{"Price", "price", "Stock", "\xC3\x9Cnit", "Rating"};
    for (const unsigned seed : {1u, 2u}) {
        std::mt19937 random(seed);
        execute("DELETE FROM monitor_checks");
        std::vector<std::int64_t> starts;
        for (int check = 0; check < 60; ++check) {
            const std::int64_t start = static_cast<std::int64_t>(random() % 20) * 10;
            starts.push_back(start);
            const unsigned kind = random() % 10;
            std::vector<std::tuple<std::string, std::string, std::string>> readings;
            if (kind >= 2) {
                std::vector<std::size_t> order{0, 1, 2, 3, 4};
                std::shuffle(order.begin(), order.end(), random);
                order.resize(1 + random() % 5);
                // The first fields only early, the last only late.
                for (const std::size_t f : order) {
                    if ((f == 0 && start > 120) || (f == 4 && start < 60)) {
                        continue;
                    }
                    const bool number = f == 0 || f == 1 || (f == 3 && start < 100);
                    readings.emplace_back(fields[f],
                                          names[(f + random() % 2) % names.size()],
                                          number ? "number " + std::to_string(random() % 1000)
                                                 : "text 'v" + std::to_string(random() % 3) + "'");
                }
            }
            addCheck(checkID(static_cast<int>(random() % 100000)), start, readings, kind == 0);
        }
        store();
        expectSameForWindowsOver({0, 50, 100, 150, 190}, "seed " + std::to_string(seed));
        if (HasFatalFailure()) {
            return;
        }
    }
}

// A year of checks, four a day, three fields, every tenth check failed: all time, the last day, week and month, and
// a month in the middle with half a year of checks after it.
TEST_F(ChartWindowReadingsDifferentialTest, aYearOfChecksReadsTheSame)
{
    constexpr std::int64_t hour = 3'600'000;
    constexpr std::int64_t every = 6 * hour;
    constexpr int checks = 4 * 365;
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(checks) +
            ") INSERT INTO monitor_checks (id, monitor_id, started_at_ms, completed_at_ms, error_code, error_message) "
            "SELECT lower(printf('%08x-0000-4000-8000-000000000000', i)), '" +
            m_monitor.lowercaseString() + "', i * " + std::to_string(every) + ", i * " + std::to_string(every) +
            " + 900, CASE WHEN i % 10 = 0 THEN 'failed' END, CASE WHEN i % 10 = 0 THEN 'Failed.' END FROM n;"
            "INSERT INTO check_readings SELECT id, 0, '" +
            price +
            "', 'Price', 'number', started_at_ms / 7000.0, NULL FROM monitor_checks WHERE error_code IS NULL;"
            "INSERT INTO check_readings SELECT id, 1, '" +
            stock +
            "', 'Stock', 'text', NULL, CASE WHEN started_at_ms % 3 = 0 THEN 'In stock' ELSE 'Sold out' END "
            "FROM monitor_checks WHERE error_code IS NULL;"
            "INSERT INTO check_readings SELECT id, 2, '" +
            former +
            "', CASE WHEN started_at_ms < 4000 * 3600000 THEN 'Rating' ELSE 'Stars' END, 'number', 4.5, NULL "
            "FROM monitor_checks WHERE error_code IS NULL AND started_at_ms < 6000 * 3600000");
    const std::int64_t end = (checks + 1) * every;
    for (const ChartWindow& window : {ChartWindow{every, end},
                                      ChartWindow{end - 24 * hour, end},
                                      ChartWindow{end - 7 * 24 * hour, end},
                                      ChartWindow{end - 30 * 24 * hour, end},
                                      ChartWindow{3000 * hour, 3720 * hour}}) {
        for (const std::size_t runs : {2u, 4u}) {
            m_sliced.slices = runs;
            expectSameFor(window, "a year");
        }
    }
}

// Checks that started at once stay in one run: cuts move on to the next start, and a window of one start is read
// in one walk.
TEST_F(ChartWindowReadingsDifferentialTest, equalStartsAtTheCutsReadTheSame)
{
    // Ten checks at 100, then one each at 200, 300 and 400: the cuts for four runs fall among the equal starts.
    for (int check = 1; check <= 10; ++check) {
        addCheck(checkID(check), 100, {{price, "Price", "number " + std::to_string(check)}});
    }
    addCheck(checkID(11), 200, {{price, "Price", "number 11"}, {stock, "Stock", "text 's'"}});
    addCheck(checkID(12), 300, {}, true);
    addCheck(checkID(13), 400, {{stock, "Stock", "text 't'"}});
    store();
    for (const std::size_t runs : {2u, 3u, 4u, 8u}) {
        m_sliced.slices = runs;
        expectSameForWindowsOver({100, 200, 300, 400}, std::to_string(runs) + " runs");
        if (HasFatalFailure()) {
            return;
        }
    }
}

// The runs read side by side stop at a stop request: on connections of their own, they are interrupted as the
// caller's connection is.
TEST_F(ChartWindowReadingsDifferentialTest, runsReadSideBySideStopAtAStopRequest)
{
    // Enough checks that each run's statement looks for interrupts while it steps.
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) INSERT INTO "
            "monitor_checks (id, monitor_id, started_at_ms, completed_at_ms) SELECT "
            "lower(printf('%08x-0000-4000-8000-000000000000', i)), '" +
            m_monitor.lowercaseString() + "', i, i FROM n");
    std::stop_source stop;
    stop.request_stop();
    const auto read = [&stop, this](SqliteConnection& c, const Uuid& monitor, const ChartWindow& w) {
        return ChartWindowReadings::read(c, monitor, w, stop.get_token(), m_sliced);
    };
    const Outcome interrupted =
        "store error " + std::to_string(static_cast<int>(MonitorStoreError::interrupted().kind()));
    // The window's checks, then the checks before a window, read in runs.
    expectSame(outcomeOf(read, ChartWindow{0, 5000}), interrupted, "stopped in the window");
    expectSame(outcomeOf(read, ChartWindow{5000, 6000}), interrupted, "stopped before the window");
}

} // namespace
} // namespace tavlen
