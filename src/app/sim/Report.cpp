/*
 * Turns a finished run into figures and prints them. runAndReport is the way in: it silences the
 * log, plays the run through runSim, has makeReport boil the games down to one ordered JSON
 * object, then either dumps that object or hands it to printTable. The table is built from the
 * JSON alone and not from the run, so both outputs show the same figures and a new one has to
 * enter the JSON first. The small helpers above makeReport shape the numbers, those for the table
 * being fmt and num.
 */
#include "app/sim/Report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

#include "engine/Log.h"

namespace app::sim {

using nlohmann::ordered_json;

namespace {

/// Mean, median, 90th percentile (nearest rank) and maximum.
ordered_json stats(std::vector<double> v) {
    // The vector is taken by value because the median and percentile need it sorted, and the
    // caller's copy stays in game order.
    ordered_json j;
    // A run of zero games arrives here with empty samples, which have no last element to read and
    // no count to divide by.
    if (v.empty()) {
        j["mean"] = j["median"] = j["p90"] = j["max"] = 0;
        return j;
    }
    double sum = 0;
    for (double x : v) sum += x;  // in game order, so the sum is reproducible
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    j["mean"] = sum / static_cast<double>(n);
    // An even count has two middle values, so their average is taken: 1, 2, 3, 10 gives 2.5.
    j["median"] = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    // Nearest rank counts from 1, hence the final minus one: 25 values give ceil(22.5) = 23, which
    // is index 22, and a single value gives index 0.
    j["p90"] = v[static_cast<size_t>(std::ceil(0.9 * static_cast<double>(n))) - 1];
    j["max"] = v.back();
    return j;
}

/// The exponent of a highest number; the infinite block's stand-in is 2^309.
int exponentOf(double v) {
    // frexp returns a fraction in [0.5, 1), so its exponent is one above the power of two: 2048 is
    // 0.5 * 2^12, which answers 11. A number that is no power of two answers the power below it.
    int e;
    std::frexp(v, &e);
    return e - 1;
}

// Powers up to 2^52 are written out in digits (11 gives "2048"), larger ones as a power (60 gives
// "2^60"). A double's largest exponent for a power is 1023, so 2^309 is still finite and is
// recognised by its exponent rather than by an infinity test.
std::string numberKey(int e) {
    if (e > 308) return "inf";
    if (e < 53) return std::to_string(1ull << e);
    return "2^" + std::to_string(e);
}

// Output longer than the buffer would be cut short, not overrun, so a new format has to fit in 63
// characters.
std::string fmt(const char* f, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

// Whole numbers lose their decimals and others keep two: 1234 gives "1234" and 2.5 gives "2.50".
// From 1e15 up the digits would break the table's layout, so 2e15 becomes "2e+15".
std::string num(const ordered_json& j) {
    double v = j.get<double>();
    if (std::fabs(v) < 1e15) return fmt(v == std::floor(v) ? "%.0f" : "%.2f", v);
    return fmt("%.4g", v);
}

}  // namespace

// Counts the full lists held by the games, so the count stays right when the report lists only
// some of them.
int violationCount(const SimRun& run) {
    size_t n = 0;
    for (const auto& g : run.games) n += g.violations.size();
    return static_cast<int>(n);
}

ordered_json makeReport(const SimOptions& o, const SimRun& run) {
    ordered_json j;
    j["mode"] = o.mode == Gamemode::Classic ? "classic" : "time";
    j["bot"] = botName(o.bot);
    j["seed"] = o.seed;
    // Thinking time has no effect in Classic mode, so the key is left out there, and printTable
    // tests for it before reading.
    if (o.mode == Gamemode::Time) j["think"] = o.think;
    j["games"] = run.games.size();

    long long shots = 0;
    double gameSeconds = 0, cpu = 0;
    int rises = 0;
    std::vector<double> scores, lengths, seconds;
    // Keyed by exponent rather than by text, so the rows come out in rising order with the
    // infinite block last; as text, "1024" would sort before "2".
    std::map<int, int> highest;
    std::map<std::string, int> ends, requested, opened;
    // These keys have to match what endName returns. Seeding them with zero makes an ending that
    // never happened appear as 0.
    for (const char* e : {"over", "capped", "stalled", "broken"}) ends[e] = 0;
    for (const auto& g : run.games) {
        shots += g.shots;
        gameSeconds += g.gameSeconds;
        cpu += g.cpuSeconds;
        rises += g.rangeRises;
        scores.push_back(g.score);
        lengths.push_back(g.shots);
        seconds.push_back(g.gameSeconds);
        ++highest[exponentOf(g.highestNum)];
        ++ends[endName(g.end)];
        for (auto& [k, v] : g.requested) requested[k] += v;
        for (auto& [k, v] : g.opened) opened[k] += v;
    }
    j["shots"] = shots;
    j["gameSeconds"] = gameSeconds;

    // What varies between two runs of the same options is gathered here, the number of jobs
    // included, so a comparison can drop this one object.
    ordered_json speed;
    speed["jobs"] = run.jobs;
    speed["wallSeconds"] = run.wallSeconds;
    speed["cpuSeconds"] = cpu;
    speed["shotsPerSecond"] = run.wallSeconds > 0 ? shots / run.wallSeconds : 0.0;
    // Dividing by the CPU time summed over the games gives a rate per busy core: 1000 shots in 4
    // CPU seconds are 250, however many threads shared them.
    speed["shotsPerSecondPerCore"] = cpu > 0 ? shots / cpu : 0.0;
    j["speed"] = speed;

    j["score"] = stats(scores);
    ordered_json h = ordered_json::object();
    for (auto& [e, n] : highest) h[numberKey(e)] = n;
    j["highestNumber"] = h;
    j["length"] = {{"shots", stats(lengths)}, {"gameSeconds", stats(seconds)}};
    j["rangeRises"] = rises;
    ordered_json e = ordered_json::object();
    for (const char* k : {"over", "capped", "stalled", "broken"}) e[k] = ends[k];
    j["ends"] = e;
    ordered_json req = ordered_json::object(), op = ordered_json::object();
    // Reading through the map's operator[] yields 0 for a flag that was never raised, so these
    // four keys are present in each report. Opened popups are listed only when they occurred.
    for (const char* k : {"RateUs", "Compliment", "DoubleChance", "AdBreak"}) req[k] = requested[k];
    for (auto& [k, v] : opened) op[k] = v;
    j["popups"] = {{"requested", req}, {"opened", op}};

    // Limits the size of the report when an invariant breaks in game after game. The count beside
    // the list is not limited.
    constexpr size_t kListed = 1000;
    ordered_json list = ordered_json::array();
    for (const auto& g : run.games)
        for (const auto& v : g.violations)
            if (list.size() < kListed)
                list.push_back({{"game", v.game}, {"shot", v.shot}, {"what", v.what}});
    j["violations"] = {{"count", violationCount(run)}, {"list", list}};
    return j;
}

// Expects an object made by makeReport: the keys are read from a const object, where asking for
// one that is not there is undefined, so a key renamed there has to be renamed here too.
void printTable(std::ostream& out, const ordered_json& r) {
    auto row = [&out](const std::string& name, const std::string& value) {
        out << "  " << name;
        // Pads names to 26 characters so the values line up. A name of 26 or more gets no space
        // before its value.
        for (size_t i = name.size(); i < 26; ++i) out << ' ';
        out << value << '\n';
    };
    auto statRow = [&](const std::string& name, const ordered_json& s) {
        row(name, "mean " + num(s["mean"]) + "  median " + num(s["median"]) + "  p90 " +
                      num(s["p90"]) + "  max " + num(s["max"]));
    };
    const auto& sp = r["speed"];
    std::string title = "zorbly sim: " + r["games"].dump() + " games, " +
                        r["mode"].get<std::string>() + ", " + r["bot"].get<std::string>() +
                        " bot, seed " + r["seed"].dump();
    if (r.contains("think")) title += ", think " + fmt("%g", r["think"].get<double>()) + " s";
    out << title << '\n';
    row("shots", r["shots"].dump());
    row("game seconds", fmt("%.1f", r["gameSeconds"].get<double>()));
    row("wall seconds", fmt("%.2f", sp["wallSeconds"].get<double>()) + "  (" + sp["jobs"].dump() +
                            " jobs, " + fmt("%.2f", sp["cpuSeconds"].get<double>()) + " CPU s)");
    row("shots per second", fmt("%.0f", sp["shotsPerSecond"].get<double>()) + "  (per core " +
                                fmt("%.0f", sp["shotsPerSecondPerCore"].get<double>()) + ")");
    statRow("score", r["score"]);
    statRow("length in shots", r["length"]["shots"]);
    statRow("length in game seconds", r["length"]["gameSeconds"]);
    row("range rises", r["rangeRises"].dump());
    std::string ends;
    for (auto& [k, v] : r["ends"].items()) ends += (ends.empty() ? "" : "  ") + k + " " + v.dump();
    row("game ends", ends);
    out << "  highest number reached\n";
    for (auto& [k, v] : r["highestNumber"].items()) row("  " + k, v.dump());
    out << "  popups requested (flags raised)\n";
    for (auto& [k, v] : r["popups"]["requested"].items()) row("  " + k, v.dump());
    out << "  popups opened\n";
    if (r["popups"]["opened"].empty()) row("  (none)", "");
    for (auto& [k, v] : r["popups"]["opened"].items()) row("  " + k, v.dump());
    const auto& vio = r["violations"];
    row("invariant violations", vio["count"].dump());
    for (const auto& v : vio["list"])
        out << "    game " << v["game"].dump() << " shot " << v["shot"].dump() << ": "
            << v["what"].get<std::string>() << '\n';
}

int runAndReport(const SimOptions& options, bool json, std::ostream& out) {
    // Thousands of games would bury the report in the games' own log lines (popups the game
    // does not have yet, and the like).
    engine::setLogEnabled(false);
    // Logging is off for the run alone and is back on before the report is built and written.
    SimRun run = runSim(options);
    engine::setLogEnabled(true);
    ordered_json report = makeReport(options, run);
    if (json)
        out << report.dump() << std::endl;
    else
        printTable(out, report);
    // The status comes from the full count, so a violation beyond the listed ones still fails the
    // run.
    return violationCount(run) > 0 ? 1 : 0;
}

}  // namespace app::sim
