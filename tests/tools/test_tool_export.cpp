// tarvel-report export: the tables it writes, read back by DuckDB itself and
// by the test, and its answers to the reports it cannot read.

#include "ToolRun.h"
#include "test_tool_export_runs.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <sstream>

using namespace tooltest;

namespace
{
// TableFiles keys start with one of these names, so the layout test checks each folder against the
// list and the edge-case test looks for a file under each. DuckDB::Query makes views for the first
// five only; a query there on notification_groups has no view to read.
const char* const cTables[] = {"runs", "engines", "objects", "notifications", "metrics", "notification_groups"};

// The lines of a file, each without its LF.
std::vector<std::string> FileLines(const std::string& path)
{
    return Lines(ReadWhole(path));
}

// Every file of a folder's tables, by its path below the folder.
std::map<std::string, std::string> TableFiles(const std::string& folder)
{
    // Keys are relative, as "runs/<id>.ndjson", so the maps of two exports in different folders
    // can be compared with ==. The map sorts its keys, which takes the order of the directory walk
    // out of the comparison.
    std::map<std::string, std::string> files;
    // Folders give no entry of their own: a table folder without a file shows up only as a lower
    // count or a missing prefix.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[std::filesystem::relative(entry.path(), folder).string()] = ReadWhole(entry.path().string());
    return files;
}

// A test that reads the tables with DuckDB: skipped in a build configured
// with -DTARVEL_TEST_DUCKDB=OFF, stopped with the reason when DuckDB cannot
// be installed.
#define TARVEL_NEED_DUCKDB(reason)                                                                                  \
    if (!TARVEL_TEST_DUCKDB)                                                                                       \
        GTEST_SKIP() << "DuckDB is left out of this build (-DTARVEL_TEST_DUCKDB=OFF)";                             \
    ASSERT_TRUE(DuckDB::Ready(reason)) << reason

// DuckDB, installed once per build folder from the npm registry, driven by a
// small node script: it makes one view per table over the exported folder
// and prints, for each query of a file of "name<TAB>SQL" lines, the line
// "name<TAB>rows as JSON".
class DuckDB
{
  public:
    // Installs DuckDB when the build folder lacks it, by the install step of
    // the test duckdb_install (cmake/TarvelDuckDBInstall.cmake); false with
    // that step's answer, npm's output included.
    static bool Ready(std::string& reason)
    {
        // The package's own package.json marks a finished installation, so once it is there the
        // later tests go on without starting CMake.
        if (std::filesystem::exists(Module() + "/package.json"))
            return true;
        const std::string folder = std::string(TARVEL_BINARY_DIR) + "/duckdb";
        // CMake in script mode sees only the definitions given before -P, so -DFOLDER has to stay
        // in front of it.
        ToolResult install = RunProgram(TARVEL_CMAKE_COMMAND, {"-DFOLDER=" + folder, "-P", TARVEL_DUCKDB_INSTALL});
        // A zero status is not enough: the scripts load the package from this path, so it must
        // really be there before the tests go on.
        if (install.status == 0 && std::filesystem::exists(Module() + "/package.json"))
            return true;
        // reason is written on this path alone; on success it keeps what the caller had in it.
        reason = "the DuckDB install step failed (status " + std::to_string(install.status) + "): " + install.out +
                 install.err;
        return false;
    }

    // The scripts pass this path to require() instead of the package name, because node looks a
    // bare name up from the script's own folder, which lies elsewhere than the installation.
    static std::string Module() { return std::string(TARVEL_BINARY_DIR) + "/duckdb/node_modules/@duckdb/node-api"; }

    // Runs the queries over the tables of folder; each answer by name, or
    // the failure in error.
    static std::map<std::string, std::string> Query(const ToolFolder& work, const std::string& folder,
                                                    const std::vector<std::pair<std::string, std::string>>& queries,
                                                    std::string& error)
    {
        // Both query.js and queries.txt have fixed names in the work folder, so a second call in
        // the same test overwrites them. That is fine as long as the calls follow one another, as
        // they do here.
        const std::string script = work.File("query.js");
        // In node, argv[0] and argv[1] are node and the script, so the arguments start at argv[2]:
        // the module, the tables folder, the file of queries. The queries share one in-memory
        // database. An error in one of them ends the script with status 3, so a single bad query
        // costs the answers of all.
        WriteWhole(script, R"JS(
const duckdb = require(process.argv[2]);
const fs = require('fs');
(async () => {
  const instance = await duckdb.DuckDBInstance.create(':memory:');
  const connection = await instance.connect();
  for (const table of ['runs', 'engines', 'objects', 'notifications', 'metrics'])
    await connection.run(`create view ${table} as select * from read_ndjson_auto('${process.argv[3]}/${table}/*.ndjson')`);
  for (const line of fs.readFileSync(process.argv[4], 'utf8').split('\n')) {
    if (!line) continue;
    const [name, sql] = line.split('\t');
    const reader = await connection.runAndReadAll(sql);
    console.log(name + '\t' + JSON.stringify(reader.getRowObjectsJson()));
  }
})().catch((e) => { console.error(String(e)); process.exit(3); });
)JS");
        std::string text;
        // A name or an SQL text must hold neither a tab nor a line break: the script splits the
        // file at LF and takes the first two parts of each line at its tabs.
        for (const auto& query : queries)
            text += query.first + "\t" + query.second + "\n";
        WriteWhole(work.File("queries.txt"), text);
        // env looks node up on the PATH, so no fixed place for it is needed.
        ToolResult run = RunProgram("/usr/bin/env", {"node", script, Module(), folder, work.File("queries.txt")});
        std::map<std::string, std::string> answers;
        // Answers printed before the failure are dropped: the caller gets an empty map and the
        // reason, never a part of the answers.
        if (run.status != 0)
        {
            error = "node with DuckDB failed (status " + std::to_string(run.status) + "): " + run.err;
            return answers;
        }
        std::istringstream lines(run.out);
        std::string line;
        while (std::getline(lines, line))
        {
            // JSON.stringify escapes tabs and line breaks inside texts, so an answer stays on one
            // line and the first tab is the one after the name. Lines without a tab are passed
            // over.
            const std::size_t tab = line.find('\t');
            if (tab != std::string::npos)
                answers[line.substr(0, tab)] = line.substr(tab + 1);
        }
        return answers;
    }
};

// Runs the SQL statements as they stand, in order, with folder as the
// working folder (where relative paths lead); the rows of each statement that
// gives some, by its place in the list, or the failure in error.
std::map<std::size_t, std::string> RunStatements(const ToolFolder& work, const std::string& folder,
                                                 const std::vector<std::string>& statements, std::string& error)
{
    // Works like DuckDB::Query but makes no views: the statements must create what they use. They
    // run on one connection, so a view made by an early statement is there for the later ones.
    const std::string script = work.File("statements.js");
    // Empty lines are dropped before the statements are numbered, so an empty statement in the
    // list would shift the places of all that follow it.
    WriteWhole(script, R"JS(
const duckdb = require(process.argv[2]);
const fs = require('fs');
(async () => {
  const instance = await duckdb.DuckDBInstance.create(':memory:');
  const connection = await instance.connect();
  const statements = fs.readFileSync(process.argv[3], 'utf8').split('\n').filter((s) => s);
  for (let i = 0; i < statements.length; ++i) {
    const reader = await connection.runAndReadAll(statements[i]);
    console.log(i + '\t' + JSON.stringify(reader.getRowObjectsJson()));
  }
})().catch((e) => { console.error(String(e)); process.exit(3); });
)JS");
    std::string text;
    // The script takes one statement per line, so a statement must not hold a line break; the
    // caller joins the lines of its SQL with spaces.
    for (const std::string& statement : statements)
        text += statement + "\n";
    WriteWhole(work.File("statements.txt"), text);
    // The word after the command becomes $0, so folder is $1, the script $2, the module $3 and the
    // statements $4; as parameters in quotes, paths with spaces stay whole. The last three are
    // opened after the cd and so must not be relative. The && keeps node from running in the wrong
    // folder, and exec makes the status node's own.
    ToolResult run = RunProgram("/bin/sh", {"-c", "cd \"$1\" && exec node \"$2\" \"$3\" \"$4\"", "sh", folder, script,
                                            DuckDB::Module(), work.File("statements.txt")});
    std::map<std::size_t, std::string> answers;
    // A cd that fails also ends here, with the shell's status and message.
    if (run.status != 0)
    {
        error = "node with DuckDB failed (status " + std::to_string(run.status) + "): " + run.err;
        return answers;
    }
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);)
    {
        // The text before the first tab is the place in the list: "7", a tab and "[]" become
        // answers[7] = "[]".
        const std::size_t tab = line.find('\t');
        if (tab != std::string::npos)
            answers[std::stoul(line.substr(0, tab))] = line.substr(tab + 1);
    }
    return answers;
}

// Gives each test a work folder of its own with two saved nightly reports. GoogleTest builds a new
// fixture for every test, so nothing a test writes there is seen by another. The tests call
// Export, then look at the folder through TableFiles or through DuckDB, or at the tool's status
// and messages.
class ExportTest : public ::testing::Test
{
  protected:
    // A failed ASSERT here keeps GoogleTest from running the test body, so the tests can rely on
    // both reports being there. The folder is checked first because the report paths are built
    // from it.
    void SetUp() override
    {
        ASSERT_FALSE(work.Path().empty());
        nightOne = work.File("night1.xml");
        nightTwo = work.File("night2.xml");
        ASSERT_TRUE(SaveNightlyRun(1, nightOne, true));
        ASSERT_TRUE(SaveNightlyRun(2, nightTwo, true));
    }

    // Builds, for example, "export night1.xml night2.xml -o tables --jobs 4". The status is left
    // to the caller, since some tests expect a failure.
    ToolResult Export(const std::vector<std::string>& reports, const std::string& folder,
                      const std::vector<std::string>& more = {})
    {
        std::vector<std::string> args{"export"};
        args.insert(args.end(), reports.begin(), reports.end());
        args.push_back("-o");
        args.push_back(folder);
        args.insert(args.end(), more.begin(), more.end());
        return RunTool(args);
    }

    ToolFolder work;
    // Full paths of the reports; the report column of the tables holds the file name only, as
    // "night1.xml".
    std::string nightOne, nightTwo;
};

// Exports the two nights, asks each question over run_id joins, then exports them again in the
// other order and with several jobs to show that neither changes a byte.
TEST_F(ExportTest, DuckDBReadsTheTablesOfTwoRuns)
{
    std::string reason;
    // The macro returns from the function it stands in, whether it skips or fails, so it must be
    // in the test body itself and before the work that needs DuckDB.
    TARVEL_NEED_DUCKDB(reason);

    const std::string tables = work.File("tables");
    ToolResult result = Export({nightOne, nightTwo}, tables);
    ASSERT_EQ(result.status, 0) << result.err;
    // The tables go to files only; standard output stays empty.
    EXPECT_EQ(result.out, "");

    // The answers are compared as text, so the select lists fix the order of the members and the
    // "order by" that of the rows. Two queries lean on more: "engines" sorts by run_id, a digest,
    // which works because both rows are equal; "metrics" takes the smallest run_id, which may be
    // either night, so both must give the same rows there.
    const std::vector<std::pair<std::string, std::string>> queries = {
        {"objects", "select r.report, count(*) as n from objects o join runs r using (run_id) "
                    "group by r.report order by r.report"},
        {"severities", "select r.report, n.severity, count(*) as n from notifications n join runs r using (run_id) "
                       "group by all order by all"},
        {"mass", "select r.report, o.attributes.Mass as text, o.attribute_numbers.Mass as number "
                 "from objects o join runs r using (run_id) where o.oid = 'P1' order by r.report"},
        {"again", "select oid from objects group by oid having count(distinct run_id) > 1 order by oid"},
        {"about", "select object_oid, object_name from notifications where code = 'MassEstimated'"},
        {"runs", "select schema_version, execution, version, status, length(run_id) as digits from runs "
                 "order by report"},
        {"engines", "select e.execution, e.name, e.status from engines e order by e.run_id"},
        {"metrics", "select owner, name, kind, value, values, value_number from metrics "
                    "where run_id = (select min(run_id) from runs) and name <> 'Started' order by name"},
    };
    std::string error;
    std::map<std::string, std::string> answers = DuckDB::Query(work, tables, queries, error);
    ASSERT_TRUE(error.empty()) << error;

    // count(*) is a 64-bit integer, which the JSON rows give as a text: "3" in quotes. The masses
    // below are doubles and come as bare numbers.
    EXPECT_EQ(answers["objects"], R"([{"report":"night1.xml","n":"3"},{"report":"night2.xml","n":"3"}])");
    EXPECT_EQ(answers["severities"], R"([{"report":"night1.xml","severity":"Error","n":"1"},)"
                                     R"({"report":"night1.xml","severity":"Info","n":"1"},)"
                                     R"({"report":"night2.xml","severity":"Error","n":"1"},)"
                                     R"({"report":"night2.xml","severity":"Info","n":"1"},)"
                                     R"({"report":"night2.xml","severity":"Warning","n":"1"}])");
    EXPECT_EQ(answers["mass"], R"([{"report":"night1.xml","text":"0.25","number":0.25},)"
                               R"({"report":"night2.xml","text":"0.5","number":0.5}])");
    // Each night has three objects, and two of them, P1 and P3, are in both. Counting distinct run
    // ids keeps an OID that is repeated within one run from passing as a match.
    EXPECT_EQ(answers["again"], R"([{"oid":"P1"},{"oid":"P3"}])");
    // One row without naming a run: of the two nights, only the second raises this code.
    EXPECT_EQ(answers["about"], R"([{"object_oid":"P1","object_name":"Part"}])");
    EXPECT_EQ(answers["runs"], R"([{"schema_version":"1","execution":"Nightly","version":"0.1",)"
                               R"("status":"Warning","digits":"32"},)"
                               R"({"schema_version":"1","execution":"Nightly","version":"0.1",)"
                               R"("status":"Warning","digits":"32"}])");
    EXPECT_EQ(answers["engines"], R"([{"execution":"Nightly","name":"CopyEngine","status":"Succeeded"},)"
                                  R"({"execution":"Nightly","name":"CopyEngine","status":"Succeeded"}])");
    // value_number holds integers only here: DuckDB makes it a BIGINT,
    // which its JSON rows give as texts.
    EXPECT_EQ(answers["metrics"],
              R"([{"owner":["Nightly"],"name":"Formats","kind":"string","value":"STEP|JT","values":["STEP","JT"],)"
              R"("value_number":null},)"
              R"({"owner":["Nightly"],"name":"ObjectsRead","kind":"integer","value":"3","values":null,)"
              R"("value_number":"3"},)"
              R"({"owner":["Nightly","CopyEngine"],"name":"Threads","kind":"integer","value":"4","values":null,)"
              R"("value_number":"4"}])");

    // A second export of the same reports, in parallel this time, gives the
    // same files byte for byte: the run ids come from the reports' content.
    const std::string again = work.File("again");
    // The reports are given in the opposite order as well, so neither the order of the arguments
    // nor that in which the jobs finish may reach the files.
    result = Export({nightTwo, nightOne}, again, {"--jobs", "4"});
    ASSERT_EQ(result.status, 0) << result.err;
    // Compares paths and contents together; as the run id is part of the file name, a changed id
    // would show up as a different key.
    EXPECT_EQ(TableFiles(tables), TableFiles(again));
    // The view runs covers the second export and the subquery reads the first. Each holds two
    // different ids, so the inner join gives 2 only if both ids agree; one changed id would give
    // 1.
    answers = DuckDB::Query(work, again,
                            {{"joined", "select count(*) as n from runs a join read_ndjson_auto('" + tables +
                                            "/runs/*.ndjson') b using (run_id)"}},
                            error);
    ASSERT_TRUE(error.empty()) << error;
    EXPECT_EQ(answers["joined"], R"([{"n":"2"}])");
}

// The statements of docs/export.md, views and queries, run as they stand in
// a folder holding the exported "tables": over the two nights, over the same
// nights without their engine, and over a report of the root alone, where
// most tables are empty files and DuckDB has no rows to infer columns from.
TEST_F(ExportTest, TheDocumentedQueriesAnswerOnAnyFleet)
{
    std::string reason;
    TARVEL_NEED_DUCKDB(reason);

    std::istringstream page(ReadWhole(std::string(TARVEL_SOURCE_DIR) + "/docs/export.md"));
    std::vector<std::string> statements;
    std::vector<std::size_t> examples; // the places of the queries that are not views
    // State of a small reader of the page: it collects text only between a line that is exactly
    // "```sql" and the next "```", so blocks of another kind and the prose are passed over.
    bool inBlock = false;
    std::string statement;
    for (std::string line; std::getline(page, line);)
    {
        if (line == "```sql")
            inBlock = true;
        else if (inBlock && line == "```")
            inBlock = false;
        else if (inBlock)
        {
            // The lines of a statement become one, as RunStatements needs. A "--" comment in the
            // page would therefore swallow the rest of its statement, and a ';' ends a statement
            // only as the last character of a line.
            statement += (statement.empty() ? "" : " ") + line;
            if (!statement.empty() && statement.back() == ';')
            {
                // rfind from position 0 matches only at the start, and the case counts: a view
                // written "create view" would be taken for an example. The size before push_back
                // is the place the statement is about to get.
                if (statement.rfind("CREATE VIEW", 0) != 0)
                    examples.push_back(statements.size());
                statements.push_back(statement);
                statement.clear();
            }
        }
    }
    // Text left over means that the last ';' is missing or is followed by something on its line.
    ASSERT_TRUE(statement.empty()) << "a statement without its ';': " << statement;
    ASSERT_EQ(statements.size() - examples.size(), 6u) << "one view per table";
    // The loop at the end reads fleet.answers by the index of examples, so a fifth query in the
    // page needs a fifth answer in every fleet before this number goes up.
    ASSERT_EQ(examples.size(), 4u);

    // The nights without their engine.
    std::filesystem::create_directories(work.File("no-engine"));
    // Cuts one engine out of the report text, from its opening tag to the end of its closing line.
    // The 10 is the nine characters of "</Engine>" and the LF: with start 100 and end 300, 210
    // characters go. If either tag is not found the text stays whole, and the expected "[]" for
    // engines then fails. The copy keeps its file name, which the expected rows contain.
    auto withoutEngine = [this](const std::string& report, const std::string& name) {
        std::string text = ReadWhole(report);
        const std::size_t start = text.find("<Engine ");
        const std::size_t end = text.find("</Engine>\n");
        if (start != std::string::npos && end != std::string::npos)
            text.erase(start, end + 10 - start);
        const std::string path = work.File("no-engine/" + name);
        WriteWhole(path, text);
        return path;
    };
    const std::string bare = work.File("bare.xml");
    {
        TarvelNode* root = new TarvelNode(2, nullptr);
        root->SetName("Root");
        ASSERT_EQ(root->SaveStreamAsFile(bare.c_str(), cRunReportFilter, QelUnicodeString(), 1), 0);
        root->Delete();
    }
    // One set of reports that the documented statements must answer on, with what they answer.
    struct Fleet
    {
        std::string name;
        std::vector<std::string> reports;
        // In the order of examples, not of all statements: the views have no entry.
        std::vector<std::string> answers; // of the four examples
    };
    // Both nights start at 22:00 on a Monday, so the week of each is the midnight that begins the
    // same day.
    const std::string nightsErrors =
        R"([{"week":"2026-12-21 00:00:00","report":"night1.xml","execution":"Nightly","errors":"1"},)"
        R"({"week":"2026-12-28 00:00:00","report":"night2.xml","execution":"Nightly","errors":"1"}])";
    // P1 is in both nights too but is not expected here: being present in two runs is not enough
    // for this query.
    const std::string nightsAgain = R"([{"object_oid":"P3","name":"Part","runs":"2"}])";
    // Night 1 raises two groups; night 2 the same two once each and a new one.
    const std::string nightsGroups =
        R"([{"started":"2026-12-21 22:00:00","severity":"Error","code":"LockedInTarget","before":"0","count":"1"},)"
        R"({"started":"2026-12-21 22:00:00","severity":"Info","code":"Started","before":"0","count":"1"},)"
        R"({"started":"2026-12-28 22:00:00","severity":"Warning","code":"MassEstimated","before":"0","count":"1"}])";
    // Without engines the first three answers stay the same and only the one about engines becomes
    // "[]". The bare report must give "[]" four times, an answer without rows instead of an SQL
    // error over missing columns. The calls to withoutEngine write their files while this list is
    // being built, before the first export.
    const std::vector<Fleet> fleets = {
        {"with engines",
         {nightOne, nightTwo},
         {nightsErrors, nightsAgain, nightsGroups,
          R"([{"engine":"CopyEngine","report":"night1.xml","execution":"Nightly","status":"Succeeded"},)"
          R"({"engine":"CopyEngine","report":"night2.xml","execution":"Nightly","status":"Succeeded"}])"}},
        {"without engines",
         {withoutEngine(nightOne, "night1.xml"), withoutEngine(nightTwo, "night2.xml")},
         {nightsErrors, nightsAgain, nightsGroups, "[]"}},
        {"a bare report", {bare}, {"[]", "[]", "[]", "[]"}},
    };
    for (const Fleet& fleet : fleets)
    {
        SCOPED_TRACE(fleet.name);
        // The statements read the relative folder "tables", so each fleet needs a folder of its
        // own in which that name is free. The scripts stay in work and are written anew for each
        // fleet.
        ToolFolder place;
        ToolResult result = Export(fleet.reports, place.File("tables"));
        ASSERT_EQ(result.status, 0) << result.err;
        std::string error;
        std::map<std::size_t, std::string> answers = RunStatements(work, place.Path(), statements, error);
        ASSERT_TRUE(error.empty()) << error;
        // answers goes by the place among all statements, fleet.answers by the place among the
        // examples: with the six views first in the page, examples[0] is 6 and answers[6] is
        // compared with fleet.answers[0].
        for (std::size_t i = 0; i < examples.size(); ++i)
            EXPECT_EQ(answers[examples[i]], fleet.answers[i]) << statements[examples[i]];
    }
}

// The identifier of a report is the MurmurHash3 (x64, 128 bits) digest of
// its bytes on every machine and in every version of the tool: exports made
// apart, and again later, must agree.
TEST_F(ExportTest, TheRunIdOfAReportNeverChanges)
{
    // The bytes are spelled out here instead of being saved from a tree, so a change in how
    // reports are saved cannot move the digest. Changing even one line break in this text changes
    // the id below.
    const std::string fixed = work.File("fixed.xml");
    ASSERT_TRUE(WriteWhole(fixed, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Node Id=\"1\" Name=\"Root\">\n"
                                  "<Execution Id=\"2\" Name=\"Fixed\" version=\"0.1\" status=\"Succeeded\"/>\n"
                                  "</Node>\n"));
    const std::string tables = work.File("tables");
    ToolResult result = Export({fixed}, tables);
    ASSERT_EQ(result.status, 0) << result.err;
    // The 128 bits make 32 hexadecimal digits, found both in the file name and in the row. The
    // whole row is compared, which also fixes the order of its members and schema_version as a
    // number without quotes.
    EXPECT_EQ(ReadWhole(tables + "/runs/92081143e2d6863ff04b8e456c6738dc.ndjson"),
              "{\"run_id\":\"92081143e2d6863ff04b8e456c6738dc\",\"schema_version\":1,\"report\":\"fixed.xml\","
              "\"execution\":\"Fixed\",\"version\":\"0.1\",\"status\":\"Succeeded\"}\n");
}

// Checks the files as bytes, without DuckDB, so it also runs in a build that leaves DuckDB out.
TEST_F(ExportTest, WritesOneFilePerTableAndReportWithLineFeedsOnly)
{
    const std::string tables = work.File("tables");
    ToolResult result = Export({nightOne, nightTwo}, tables);
    ASSERT_EQ(result.status, 0) << result.err;
    std::map<std::string, std::string> files = TableFiles(tables);
    // Six tables for each of two reports. Together with the two ids counted at the end this shows
    // that no pair is missing, as six known tables and two ids allow just twelve different paths.
    ASSERT_EQ(files.size(), 12u);
    std::set<std::string> runIds;
    for (const auto& file : files)
    {
        const std::string& name = file.first;
        const std::string table = name.substr(0, name.find('/'));
        EXPECT_NE(std::find(std::begin(cTables), std::end(cTables), table), std::end(cTables)) << name;
        // Sizes are unsigned: without this check, a name shorter than ".ndjson" would make the
        // subtraction below wrap round.
        ASSERT_GE(name.size(), 7u);
        EXPECT_EQ(name.substr(name.size() - 7), ".ndjson");
        // What lies between the slash and ".ndjson": for "runs/" with 32 digits the name has 44
        // characters, and 44 - 4 - 1 - 7 = 32.
        const std::string runId = name.substr(table.size() + 1, name.size() - table.size() - 1 - 7);
        runIds.insert(runId);
        EXPECT_EQ(file.second.find('\r'), std::string::npos) << name;
        // The nights have rows in all six tables, so an empty file is an error here, though not
        // for a report of the root alone. It must stop the test, because back() of an empty string
        // is undefined.
        ASSERT_FALSE(file.second.empty()) << name;
        EXPECT_EQ(file.second.back(), '\n') << name;
        // run_id has to be the first member of every row and agree with the file's name.
        for (const std::string& line : FileLines(tables + "/" + name))
            EXPECT_EQ(line.rfind("{\"run_id\":\"" + runId + "\",", 0), 0u) << name << ": " << line;
    }
    EXPECT_EQ(runIds.size(), 2u);
}

// The reports whose texts and shapes are the hardest to put in rows.
TEST_F(ExportTest, EdgeCasesGiveValidRows)
{
    // An object without OID or class, texts with quotes, backslashes,
    // control characters and bytes that are not UTF-8, two attributes of
    // one name, a notification under the execution, a multi-valued metric of
    // numbers and a boolean one.
    const std::string odd = work.File("odd.xml");
    {
        RunParts run = NewRun("Odd \"run\"");
        TarvelObject* bare = new TarvelObject(run.objects);
        bare->SetName("No \"oid\" \\ class\ttab\nline\rreturn");
        TarvelAttribute* first = new TarvelAttribute(bare);
        first->SetName("Flag");
        // An unsigned char sets a boolean: the tables show it as the text "T" and as true.
        first->SetValue(static_cast<unsigned char>(1));
        TarvelAttribute* second = new TarvelAttribute(bare);
        second->SetName("Flag");
        // Another type than the first "Flag", so a mix-up of the two would show in the text and in
        // the booleans.
        second->SetValue(QelUnicodeString("second"));
        TarvelAttribute* several = new TarvelAttribute(bare);
        several->SetName("Sizes");
        // The two calls with -1 leave both values in the attribute: the row has ["1","2"] as texts
        // and [1,2] as numbers.
        several->SetValue(-1, 1);
        several->SetValue(-1, 2);
        // Many attributes, names given again past the first sixteen.
        TarvelObject* many = new TarvelObject(run.objects);
        many->SetName("Many");
        for (int i = 0; i < 20; ++i)
        {
            TarvelAttribute* attribute = new TarvelAttribute(many);
            const int number = i < 18 ? i : i - 15;   // A3 and A4 again at the end
            attribute->SetName(QelUnicodeString(("A" + std::to_string(number)).c_str()));
            // The two names given twice get a different value the second time, so the row tells
            // which one was kept.
            attribute->SetValue(QelUnicodeString(i < 18 ? "first" : "again"));
        }
        TarvelObject* broken = new TarvelObject(run.objects);
        broken->SetName("Broken");
        // 0xFF and 0xFE cannot occur in UTF-8, and XML 1.0 does not allow 0x01; each becomes one
        // U+FFFD around the "A". The literal is in two parts because a hexadecimal escape takes
        // every hex digit that follows, and "A" is one.
        broken->SetOid(QelString("\xff\xfe" "A\x01"), 1);
        // 0xC3 opens a sequence of two bytes, but 0x28, a "(", cannot continue it: the first
        // becomes U+FFFD and the "(" stays. The 16 comes back as the severity Error, and the 32 of
        // the next call as Fatal.
        Notify(broken, 16, "Bad\x01" "Bytes", "invalid \xc3\x28 utf-8 and \x1f control");
        // Raised on the execution and not on an object, so object_oid and object_name must be null
        // in its row.
        Notify(run.execution, 32, "Stopped", "a \"quoted\" </script> message");
        TarvelMetric* sizes = new TarvelMetric(run.execution);
        sizes->SetKey("Sizes");
        sizes->SetValue(-1, 1.5);
        sizes->SetValue(-1, 2.5);
        TarvelMetric* dry = new TarvelMetric(run.execution);
        dry->SetKey("DryRun");
        dry->SetValue(static_cast<unsigned char>(0));
        // Has a key but no value: its row is still written, with the kind "string" and null for
        // every value.
        TarvelMetric* unset = new TarvelMetric(run.execution);
        unset->SetKey("Unset");
        // JSON has no NaN or infinity: the text stays, the number is null.
        TarvelMetric* ratio = new TarvelMetric(run.execution);
        ratio->SetKey("Ratio");
        ratio->SetValue(std::numeric_limits<double>::quiet_NaN());
        TarvelMetric* huge = new TarvelMetric(run.execution);
        huge->SetKey("Huge");
        huge->SetValue(-std::numeric_limits<double>::infinity());
        ASSERT_EQ(run.root->SaveStreamAsFile(odd.c_str(), cRunReportFilter, QelUnicodeString(), 1), 0);
        run.root->Delete();
    }
    // A report of the root alone.
    const std::string empty = work.File("empty.xml");
    {
        TarvelNode* root = new TarvelNode(2, nullptr);
        root->SetName("Root");
        ASSERT_EQ(root->SaveStreamAsFile(empty.c_str(), cRunReportFilter, QelUnicodeString(), 1), 0);
        root->Delete();
    }

    std::string reason;
    // Stands after the reports are built, so a build without DuckDB still tests that these trees
    // can be saved.
    TARVEL_NEED_DUCKDB(reason);
    const std::string tables = work.File("tables");
    ToolResult result = Export({odd, empty}, tables);
    ASSERT_EQ(result.status, 0) << result.err;

    // "Many" is left out of the objects query and checked in the raw row below. The attribute
    // columns are read as JSON and come back as texts, which is why the expected answer has its
    // quotes escaped twice.
    const std::vector<std::pair<std::string, std::string>> queries = {
        {"runs", "select report, execution, version, status from runs order by report"},
        // The attribute objects as the rows hold them, not as DuckDB unites
        // their members.
        {"objects", "select oid, name, class, operation, properties, attributes, attribute_numbers as numbers, "
                    "attribute_booleans as booleans from read_ndjson('" + tables + "/objects/*.ndjson', "
                    "columns = {oid: 'VARCHAR', name: 'VARCHAR', class: 'VARCHAR', operation: 'VARCHAR', "
                    "properties: 'VARCHAR[]', attributes: 'JSON', attribute_numbers: 'JSON', "
                    "attribute_booleans: 'JSON'}) where name <> 'Many' order by name"},
        {"notifications", "select severity, code, message, object_oid, object_name from notifications "
                          "order by severity"},
        {"metrics", "select name, kind, value, values, value_number, value_boolean from metrics order by name"},
    };
    std::string error;
    std::map<std::string, std::string> answers = DuckDB::Query(work, tables, queries, error);
    ASSERT_TRUE(error.empty()) << error;
    // Each name once, with the first value.
    std::string manyRow;
    // Looks through the object files of both reports; the root alone has no lines to offer. If no
    // row is found manyRow stays empty and the searches below fail.
    for (const auto& file : TableFiles(tables))
        if (file.first.rfind("objects/", 0) == 0)
            for (const std::string& line : FileLines(tables + "/" + file.first))
                if (line.find("\"name\":\"Many\"") != std::string::npos)
                    manyRow = line;
    for (int i = 0; i < 18; ++i)
    {
        // With its quotes and colon the pattern for A1 does not match A10 to A17.
        const std::string member = "\"A" + std::to_string(i) + "\":";
        EXPECT_NE(manyRow.find(member + "\"first\""), std::string::npos) << member << manyRow;
        // The first and the last occurrence are the same, so the name is there exactly once.
        EXPECT_EQ(manyRow.find(member), manyRow.rfind(member)) << member << manyRow;
    }
    EXPECT_EQ(manyRow.find("again"), std::string::npos) << manyRow;
    // The empty report is a run without an execution, and has its tables.
    EXPECT_EQ(answers["runs"], R"([{"report":"empty.xml","execution":null,"version":null,"status":null},)"
                               R"({"report":"odd.xml","execution":"Odd \"run\"","version":"0.1","status":"Warning"}])");
    // Invalid UTF-8 and the characters XML cannot carry come back as U+FFFD
    // (the report itself holds them so); the first "Flag" is kept.
    EXPECT_EQ(answers["objects"],
              "[{\"oid\":\"\xEF\xBF\xBD\xEF\xBF\xBD" "A\xEF\xBF\xBD\",\"name\":\"Broken\",\"class\":null,"
              "\"operation\":null,\"properties\":[],\"attributes\":\"{}\",\"numbers\":\"{}\",\"booleans\":\"{}\"},"
              "{\"oid\":null,\"name\":\"No \\\"oid\\\" \\\\ class\\ttab\\nline\\rreturn\",\"class\":null,"
              "\"operation\":null,\"properties\":[],"
              "\"attributes\":\"{\\\"Flag\\\":\\\"T\\\",\\\"Sizes\\\":[\\\"1\\\",\\\"2\\\"]}\","
              "\"numbers\":\"{\\\"Sizes\\\":[1,2]}\",\"booleans\":\"{\\\"Flag\\\":true}\"}]");
    // Severities sort as texts, so Error comes before Fatal. The "</script>" and the quotes come
    // back unchanged.
    EXPECT_EQ(answers["notifications"],
              "[{\"severity\":\"Error\",\"code\":\"Bad\xEF\xBF\xBD" "Bytes\","
              "\"message\":\"invalid \xEF\xBF\xBD( utf-8 and \xEF\xBF\xBD control\","
              "\"object_oid\":\"\xEF\xBF\xBD\xEF\xBF\xBD" "A\xEF\xBF\xBD\",\"object_name\":\"Broken\"},"
              "{\"severity\":\"Fatal\",\"code\":\"Stopped\",\"message\":\"a \\\"quoted\\\" </script> message\","
              "\"object_oid\":null,\"object_name\":null}]");
    // A metric of several values has them joined by "|" in value and apart, as texts, in values,
    // while value_number stays null. With a single value it is the other way round: values is null
    // and the typed column is filled if the number or boolean can be given.
    EXPECT_EQ(answers["metrics"],
              R"([{"name":"DryRun","kind":"boolean","value":"F","values":null,"value_number":null,"value_boolean":false},)"
              R"({"name":"Huge","kind":"float","value":"-inf","values":null,"value_number":null,"value_boolean":null},)"
              R"({"name":"Ratio","kind":"float","value":"nan","values":null,"value_number":null,"value_boolean":null},)"
              R"({"name":"Sizes","kind":"float","value":"1.5|2.5","values":["1.5","2.5"],"value_number":null,)"
              R"("value_boolean":null},)"
              R"({"name":"Unset","kind":"string","value":null,"values":null,"value_number":null,"value_boolean":null}])");

    // Every table of the empty report is there, without rows but one run.
    for (const char* table : cTables)
    {
        // The table runs is the exception: a report of the root alone still counts as a run and
        // has a row that names it. For the other tables the file must exist and be empty.
        bool found = false;
        for (const auto& file : TableFiles(tables))
            if (file.first.rfind(std::string(table) + "/", 0) == 0 &&
                (std::string(table) == "runs" ? file.second.find("\"empty.xml\"") != std::string::npos
                                              : file.second.empty()))
                found = true;
        EXPECT_TRUE(found) << table;
    }
}

// Four ways for a report to be unreadable, mixed with two good ones: each must cost one message
// and leave the good reports' tables complete.
TEST_F(ExportTest, SkipsTheReportsItCannotRead)
{
    const std::string truncated = work.File("truncated.xml");
    const std::string text = ReadWhole(nightOne);
    // Half of the text ends before the root element is closed, so it is not well-formed XML.
    ASSERT_TRUE(WriteWhole(truncated, text.substr(0, text.size() / 2)));
    const std::string missing = work.File("missing.xml");
    const std::string notReport = work.File("notes.xml");
    // Well-formed XML, but with another root element than a report has.
    ASSERT_TRUE(WriteWhole(notReport, "<notes><note/></notes>\n"));

    // With one job and with several, the messages and the files must be the same in number and
    // content.
    for (const char* jobs : {"1", "3"})
    {
        SCOPED_TRACE(jobs);
        const std::string tables = work.File(std::string("tables") + jobs);
        // The good reports are the first and the last: the second shows that the export goes on
        // after the failures between them. work.Path() is a folder given as a report.
        ToolResult result =
            Export({nightOne, truncated, missing, work.Path(), notReport, nightTwo}, tables, {"--jobs", jobs});
        // 1 says that some reports failed and the others were exported; a command that cannot be
        // carried out at all gives 2, as RefusesWhatItCannotDo checks.
        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_EQ(result.out, "");
        std::istringstream lines(result.err);
        std::vector<std::string> errors;
        for (std::string line; std::getline(lines, line);)
            errors.push_back(line);
        ASSERT_EQ(errors.size(), 4u) << result.err;
        // Counts the messages of each report instead of comparing them in order, as jobs running
        // side by side may finish in another order.
        for (const std::string& bad : {truncated, missing, work.Path(), notReport})
            EXPECT_EQ(std::count_if(errors.begin(), errors.end(),
                                    [&](const std::string& line) {
                                        // The ": " after the path matters: the work folder's path
                                        // also begins the paths of the files in it, but there a
                                        // "/" follows.
                                        return line.rfind("tarvel-report: " + bad + ": ", 0) == 0;
                                    }),
                      1)
                << bad << "\n"
                << result.err;
        // The two good reports, and nothing else: no half or temporary file.
        const std::map<std::string, std::string> files = TableFiles(tables);
        EXPECT_EQ(files.size(), 12u);
        for (const auto& file : files)
            EXPECT_EQ(file.first.find(".tmp"), std::string::npos) << file.first;
    }
}

// Progress goes to a terminal only: the reports done, and the load of a
// large report.
TEST_F(ExportTest, ShowsProgressOnATerminalOnly)
{
    // script runs the command on a pseudo-terminal: -q drops its own messages, -e passes on the
    // command's status, -c names the command, and the record goes to /dev/null. Its shell reads
    // the command, hence the single quotes, which an argument must not contain itself. A terminal
    // has one stream, so the checks look for progress in out.
    auto underTerminal = [](const std::vector<std::string>& args) {
        std::string command = "'" TARVEL_REPORT_TOOL "'";
        for (const std::string& arg : args)
            command += " '" + arg + "'";
        return RunProgram("/usr/bin/script", {"-qec", command, "/dev/null"});
    };
    // Over 50 MB: one attribute of a long text.
    const std::string large = work.File("large.xml");
    // Written as text, with 52,000,000 characters in a single value, so that no tree of that size
    // has to be built first.
    ASSERT_TRUE(WriteWhole(large, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Node Id=\"1\" Name=\"Root\">\n"
                                  "<Execution Id=\"2\" Name=\"Run\" version=\"0.1\">\n"
                                  "<Object Id=\"3\" Name=\"Big\" Oid=\"0001\" type=\"Entity\">\n"
                                  "<Attribute Id=\"4\" Name=\"Blob\" type=\"string\" isSet=\"T\" value=\"" +
                                      std::string(52u * 1000 * 1000, 'x') +
                                      "\"/>\n</Object>\n</Execution>\n</Node>\n"));

    ToolResult terminal = underTerminal({"export", nightOne, large, "-o", work.File("t1")});
    EXPECT_EQ(terminal.status, 0) << terminal.out;
    EXPECT_NE(terminal.out.find("exported 2 of 2 reports"), std::string::npos) << terminal.out;
    EXPECT_NE(terminal.out.find("reading " + large + " ["), std::string::npos) << terminal.out;

    // The same export on a terminal: --quiet alone must silence it, and the status stays 0.
    ToolResult quiet = underTerminal({"export", nightOne, large, "-o", work.File("t2"), "--quiet"});
    EXPECT_EQ(quiet.status, 0) << quiet.out;
    EXPECT_EQ(quiet.out, "");

    // No option and no terminal: both streams must be empty, so scripts that collect the errors
    // see nothing of the progress.
    ToolResult pipe = Export({nightOne, large}, work.File("t3"));
    EXPECT_EQ(pipe.status, 0) << pipe.err;
    EXPECT_EQ(pipe.err, "");
    EXPECT_EQ(pipe.out, "");
}

// Commands that must be turned down as a whole, with status 2 and a single line of explanation,
// and the help, which is no error.
TEST_F(ExportTest, RefusesWhatItCannotDo)
{
    struct Case
    {
        std::vector<std::string> args;
        const char* why;
    };
    // A regular file used as a parent folder: no folder can be made below it, whatever rights the
    // user has, root included.
    const std::string blocker = work.File("file");
    ASSERT_TRUE(WriteWhole(blocker, "x"));
    const std::vector<Case> cases = {
        {{"export", nightOne}, "no output folder"},
        {{"export", "-o", work.File("t")}, "no report"},
        {{"export", nightOne, "-o", work.File("t"), "--jobs", "0"}, "no job"},
        {{"export", nightOne, "-o", blocker + "/tables"}, "a folder that cannot be made"},
    };
    for (const Case& c : cases)
    {
        // Calls RunTool directly because Export always adds "-o", which the first case must lack.
        ToolResult result = RunTool(c.args);
        EXPECT_EQ(result.status, 2) << c.why << ": " << result.err;
        EXPECT_EQ(result.err.rfind("tarvel-report: ", 0), 0u) << c.why << ": " << result.err;
        // One line break in all: the reason alone, without a usage text after it.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << c.why << ": " << result.err;
    }
    // Help that was asked for goes to standard output with status 0, unlike the refusals above,
    // and needs neither a report nor a folder.
    ToolResult help = RunTool({"export", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--jobs"), std::string::npos);
    EXPECT_NE(help.out.find("Example:"), std::string::npos);
}
} // namespace
