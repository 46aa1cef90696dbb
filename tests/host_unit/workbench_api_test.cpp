// The workbench's request handler in process, without sockets: who is let in, and the page's
// form written as an experiment file that reads back with the same names, whatever they hold.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "experiment.h"
#include "linked_libraries.h"
#include "platform_io.h"
#include "serve/workbench_api.h"

namespace {

namespace fs = std::filesystem;
const std::string key = "00112233445566778899aabbccddeeff";

struct Fixture : ::testing::Test {
    fs::path folder = oa::platform::makeTemporaryFolder("oa-workbench-test-");
    oa::Libraries libs{oa::linkedFunctions()};
    oa::serve::Workbench wb{libs, {folder, key, 4711}};

    ~Fixture() override {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    oa::serve::Response ask(const std::string& method, const std::string& target, std::vector<std::pair<std::string, std::string>> headers,
                            const std::string& body = "") {
        return wb.handle({method, target, std::move(headers), body});
    }
};

using Workbench = Fixture;

TEST_F(Workbench, LetsInOnlyTheKeyedPageOfThisMachine) {
    const std::pair<std::string, std::string> host{"Host", "127.0.0.1:4711"}, cookie{"Cookie", "a=b; oa_workbench_4711=" + key},
        origin{"Origin", "http://127.0.0.1:4711"};
    struct Case {
        const char* what;
        std::string method, target;
        std::vector<std::pair<std::string, std::string>> headers;
        int status;
    };
    const std::vector<Case> cases = {
        {"the page", "GET", "/", {host, cookie}, 200},
        {"localhost", "GET", "/", {{"HOST", "LOCALHOST:4711"}, cookie}, 200},
        {"no cookie", "GET", "/", {host}, 403},
        {"another port's cookie", "GET", "/", {host, {"Cookie", "oa_workbench_4712=" + key}}, 403},
        {"a shorter key", "GET", "/", {host, {"Cookie", "oa_workbench_4711=" + key.substr(1)}}, 403},
        {"the printed address", "GET", "/?key=" + key, {host}, 303},
        {"a wrong key", "GET", "/?key=" + key.substr(0, 31) + "0", {host}, 403},
        {"a rebound name", "GET", "/", {{"Host", "example.com:4711"}, cookie}, 403},
        {"no host", "GET", "/", {cookie}, 403},
        {"a change from the page", "POST", "/api/interactions", {host, cookie, origin}, 400},
        {"a change without origin", "POST", "/api/interactions", {host, cookie}, 403},
        {"a change from elsewhere", "POST", "/api/interactions", {host, cookie, {"Origin", "http://127.0.0.1:4712"}}, 403},
    };
    for (const Case& c : cases) {
        const oa::serve::Response r = ask(c.method, c.target, c.headers, "{}");
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
        if (r.status >= 400) EXPECT_EQ(r.body.rfind("oa: ", 0), 0u) << c.what;
    }
}

TEST_F(Workbench, WritesTheFormAsAFileThatReadsBackWithTheSameNames) {
    const std::vector<std::string> names = {"<script>alert(1)</script>", "quote \" and back\\slash", "semi; colon, comma # hash",
                                            "Grüße ✓", "= [[factors]]"};
    nlohmann::json form = {{"title", "a \"title\"\\ with 'quotes'"}, {"response", "mean"}, {"factors", nlohmann::json::array()}};
    for (const std::string& n : names) form["factors"].push_back({{"name", n}, {"levels", {n + " 1", n + " 2"}}});
    const oa::serve::Response r = ask("POST", "/api/experiment",
                                      {{"Host", "127.0.0.1:4711"}, {"Cookie", "oa_workbench_4711=" + key},
                                       {"Origin", "http://127.0.0.1:4711"}},
                                      nlohmann::json{{"experiment", form}}.dump());
    ASSERT_EQ(r.status, 200) << r.body;
    const auto answer = nlohmann::json::parse(r.body);
    const oa::Experiment e = oa::parseExperiment(answer["text"].get<std::string>(), "form.toml");
    EXPECT_EQ(e.title, form["title"].get<std::string>());
    ASSERT_EQ(e.factors.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(e.factors[i].name, names[i]);
        EXPECT_EQ(e.factors[i].labels, (std::vector<std::string>{names[i] + " 1", names[i] + " 2"}));
    }
    // A line break typed into a name reaches the parser escaped, which refuses it in one line.
    form["factors"][0]["name"] = "two\nlines";
    const oa::serve::Response bad = ask("POST", "/api/experiment",
                                        {{"Host", "127.0.0.1:4711"}, {"Cookie", "oa_workbench_4711=" + key},
                                         {"Origin", "http://127.0.0.1:4711"}},
                                        nlohmann::json{{"experiment", form}}.dump());
    EXPECT_EQ(bad.status, 400);
    EXPECT_EQ(bad.body.rfind("oa: experiment.toml:", 0), 0u) << bad.body;
    EXPECT_EQ(bad.body.find('\n'), bad.body.size() - 1) << bad.body;
}

// Several responses with the mean's target and a compound noise: the file the form makes reads
// back to the same responses, target and conditions, and the form the server gives back for
// that file is the one sent.
TEST_F(Workbench, WritesResponsesTargetAndCompoundNoiseAndFillsTheFormBack) {
    const auto post = [&](const nlohmann::json& form) {
        return ask("POST", "/api/experiment",
                   {{"Host", "127.0.0.1:4711"}, {"Cookie", "oa_workbench_4711=" + key}, {"Origin", "http://127.0.0.1:4711"}},
                   nlohmann::json{{"experiment", form}}.dump());
    };
    nlohmann::json form = {
        {"title", "Coating"},
        {"array", "L8_2_7"},
        {"response", "nominal-the-best"},
        {"responses", {"nominal-the-best", "mean"}},
        {"target", " 12,5 "},
        {"goal", ""},
        {"factors", {{{"name", "Spray"}, {"column", ""}, {"levels", {"near", "far"}}},
                     {{"name", "Speed"}, {"column", ""}, {"levels", {"fast", "slow"}}}}},
        {"interactions", nlohmann::json::array()},
        {"pool", nlohmann::json::array()},
        {"outer", {{"noise", "Ageing \"hot\""}, {"conditions", {"N1 (fresh, 20 C)", "", "N2 = aged]"}}}}};
    const oa::serve::Response r = post(form);
    ASSERT_EQ(r.status, 200) << r.body;
    const auto answer = nlohmann::json::parse(r.body);
    const oa::Experiment e = oa::parseExperiment(answer["text"].get<std::string>(), "form.toml");
    EXPECT_EQ(e.responses, (std::vector<oa::Response>{oa::Response::NominalTheBest, oa::Response::Mean}));
    ASSERT_TRUE(e.target.has_value());
    EXPECT_EQ(*e.target, 12.5);
    ASSERT_TRUE(e.outer && e.outer->compoundNoise);
    EXPECT_EQ(e.outer->factors.at(0).name, "Ageing \"hot\"");
    EXPECT_EQ(e.outer->factors.at(0).labels, (std::vector<std::string>{"N1 (fresh, 20 C)", "N2 = aged]"}));

    nlohmann::json back = form;
    back["target"] = "12.5";
    back["outer"]["conditions"] = {"N1 (fresh, 20 C)", "N2 = aged]"};
    back["outerArray"] = false;
    back["notInForm"] = nlohmann::json::array();  // the form holds all of this file
    EXPECT_EQ(answer["form"], back);

    // One response and no noise: the file has response = and neither target nor [outer].
    nlohmann::json single = form;
    single["responses"] = {"nominal-the-best"};
    single["target"] = "";
    single["outer"] = {{"noise", " "}, {"conditions", {"", ""}}};
    const oa::serve::Response one = post(single);
    ASSERT_EQ(one.status, 200) << one.body;
    const oa::Experiment plain = oa::parseExperiment(nlohmann::json::parse(one.body)["text"].get<std::string>(), "form.toml");
    EXPECT_TRUE(plain.responses.empty());
    EXPECT_EQ(plain.response, oa::Response::NominalTheBest);
    EXPECT_FALSE(plain.target || plain.outer);

    for (const char* target : {"twelve", "inf", "12 13"}) {
        form["target"] = target;
        const oa::serve::Response bad = post(form);
        EXPECT_EQ(bad.status, 400) << target;
        EXPECT_NE(bad.body.find("the target"), std::string::npos) << bad.body;
    }
}

// Every refusal the page shows starts with what it is about: a file's name (the default one
// when the page sends an empty name), a field or the request; never with an empty name.
TEST_F(Workbench, EveryRefusalNamesWhatItIsAbout) {
    const nlohmann::json experiment = "array = \"L4_2_3\"\n[[factors]]\nname = \"A\"\nlevels = [\"a1\", \"a2\"]\n";
    struct Case {
        const char* path;
        nlohmann::json body;
        std::string starts;
    };
    const std::vector<Case> cases = {
        {"/api/analyse", {{"experiment", experiment}, {"resultsName", ""}, {"resultsText", "x\n"}}, "oa: results.csv:"},
        {"/api/analyse", {{"experiment", experiment}, {"resultsName", "mine.csv"}, {"resultsText", "x\n"}},
         "oa: mine.csv:"},
        {"/api/plan", {{"experiment", "array = 3\n"}, {"experimentName", ""}}, "oa: experiment.toml:1: "},
        {"/api/plan", {{"experiment", experiment}, {"experimentName", 1.5}}, "oa: experimentName: not text"},
        {"/api/analyse", {{"experiment", experiment}}, "oa: the request: carries no results"},
        {"/api/plan", nlohmann::json::object(), "oa: the request: names no experiment"},
        {"/api/interactions", {{"array", "L5"}}, "oa: the array: there is no array \"L5\""},
    };
    for (const Case& c : cases) {
        const oa::serve::Response r =
            ask("POST", c.path,
                {{"Host", "127.0.0.1:4711"}, {"Cookie", "oa_workbench_4711=" + key}, {"Origin", "http://127.0.0.1:4711"}},
                c.body.dump());
        EXPECT_EQ(r.status, 400) << c.body.dump();
        EXPECT_EQ(r.body.rfind(c.starts, 0), 0u) << r.body;
    }
}

}  // namespace
