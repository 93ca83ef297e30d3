// Start-up and the orderly end: the working directory, the chain-state file and the shutdown.
#include "host/chain.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "runtime/command_line.h"
#include "runtime/errors.h"
#include "runtime/exits.h"
#include "tests/host/host_child.h"
#include "tests/support/chain_files.h"
#include "tests/support/chain_oracle.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

std::string text_of(const DynString* s) {
    return std::string(reinterpret_cast<const char*>(s->data), size_t(s->len));
}

} // namespace

TEST(CommandLine, JoinsTheArgumentsWithSingleBlanks) {
    char program[] = "empty-streets", a[] = "north", b[] = "two words", c[] = "";
    char* with_arguments[] = {program, a, b, c};
    command_line_build(4, with_arguments);
    EXPECT_EQ(text_of(command_line), "north two words ");
    command_line_build(1, with_arguments);
    EXPECT_EQ(text_of(command_line), "");
}

namespace {
void report_directory() {
    fprintf(stderr, "cwd=%s\n", std::filesystem::current_path().string().c_str());
    close_requested.store(1);
    rt_wake_display();
    rt_exit_thread();
}
} // namespace

TEST(StartUp, WorksInTheExecutablesFolderWhateverTheCallersWas) {
    std::filesystem::path folder = platform_executable_folder();
    std::filesystem::path elsewhere =
        std::filesystem::canonical(std::filesystem::temp_directory_path());
    ASSERT_FALSE(std::filesystem::equivalent(folder, elsewhere));
    ChildResult r = run_child([&] {
        std::filesystem::current_path(elsewhere);
        char name[] = "runtime-test";
        char* argv[] = {name, nullptr};
        use_scripted_message_box(0);
        rt_start(1, argv, report_directory);
        for (;;) platform_sleep_ms(1000);
    });
    ASSERT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.exit_code, 0);
    size_t start = r.err.find("cwd=");
    ASSERT_NE(start, std::string::npos) << r.err;
    std::string cwd = r.err.substr(start + 4, r.err.find('\n', start) - start - 4);
    EXPECT_TRUE(std::filesystem::equivalent(cwd, folder)) << cwd << " is not " << folder;
}

// Malformed chain-state files restore nothing: every read stays within the file.
TEST(Chain, RejectsMalformedFiles) {
    std::vector<uint8_t> good = chain_file_of("/tmp", {{259, {2, 0}}, {262, {1}}});
    ChainState state;
    ASSERT_TRUE(chain_parse(good.data(), good.size(), &state));
    EXPECT_EQ(state.directory, "/tmp");
    ASSERT_EQ(state.records.size(), 2u);
    EXPECT_EQ(state.records[1].code, 262);

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> directory_past_end = chain_file_of("/tmp", {});
    directory_past_end[4] = 200;
    std::vector<uint8_t> record_past_end = good;
    record_past_end[good.size() - 8] = 9; // the last record claims 9 bytes
    std::vector<uint8_t> absurd = good;
    absurd[4] = 0xFF, absurd[5] = 0xFF, absurd[6] = 0xFF, absurd[7] = 0x7F;
    std::vector<uint8_t> negative = good;
    negative[7] = 0x80;
    std::vector<uint8_t> unknown_version = good;
    unknown_version[0] = 2;
    const Case cases[] = {
        {"empty", {}},
        {"short header", {1, 0, 0}},
        {"directory past the end", directory_past_end},
        {"absurd directory length", absurd},
        {"negative directory length", negative},
        {"record past the end", record_past_end},
        {"cut inside a record", std::vector<uint8_t>(good.begin(), good.end() - 2)},
        {"unknown version", unknown_version},
        {"unknown tag", chain_file_of("/tmp", {{300, {1}}})},
        {"tag below the range", chain_file_of("/tmp", {{255, {1}}})},
        {"wrong length for its tag", chain_file_of("/tmp", {{259, {2}}})},
        {"colour out of range", chain_file_of("/tmp", {{259, {32, 0}}})},
        {"page out of range", chain_file_of("/tmp", {{262, {8}}})},
        {"zero byte in the directory", chain_file_of(std::string("/t\0p", 4), {})},
        // Values the screen would refuse with error 5, for the size the file itself sets.
        {"cursor row 0", chain_file_of("", {{260, {0, 1, 0, 4, 4}}})},
        {"cursor below the print window", chain_file_of("", {{260, {26, 1, 0, 4, 4}}})},
        {"cursor column 81", chain_file_of("", {{260, {1, 81, 0, 4, 4}}})},
        {"cursor row 40 before the size", chain_file_of("", {{260, {40, 1, 0, 4, 4}}})},
        {"cursor above a moved print window",
         chain_file_of("", {{261, {5, 10}}, {260, {4, 1, 0, 4, 4}}})},
        {"cursor column past a narrow screen",
         chain_file_of("", {{256, {40, 25}}, {260, {1, 41, 0, 4, 4}}})},
        {"print window past the last row", chain_file_of("", {{261, {1, 26}}})},
        {"print window upside down", chain_file_of("", {{261, {10, 9}}})},
        {"print window row 0", chain_file_of("", {{261, {0, 9}}})},
        {"print window past a short screen", chain_file_of("", {{256, {80, 12}}, {261, {1, 13}}})},
        {"cells short of the page", chain_file_of("", {{256, {3, 1}}, {257, {0, 0x07410741}}})},
        {"cells past the page", chain_file_of("", {{256, {1, 1}}, {257, {0, 0x07410741}}})},
        {"size 0 columns", chain_file_of("", {{256, {0, 25}}})},
        {"size 256 rows", chain_file_of("", {{256, {80, 256}}})},
        {"scan line 32", chain_file_of("", {{260, {1, 1, 1, 0, 32}}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(chain_parse(c.bytes.data(), c.bytes.size(), &state));
    }
}

namespace {

const char* chain_marker_line = "save (unique-tag:=/@*$+-)chainAB1.tmp";

void make_command_line(const char* line) {
    char program[] = "empty-streets";
    std::string copy = line;
    char* argv[] = {program, copy.data()};
    command_line_build(2, argv);
}

} // namespace

// A valid file is read, deleted and applied: the working directory changes and the marker leaves
// the command line. A malformed one stays on disk and changes nothing.
TEST(Chain, RestoresAValidFileAndLeavesAMalformedOneAlone) {
    std::filesystem::path work =
        std::filesystem::temp_directory_path() / ("chain-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(work / "saved");
    std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(work);
    auto write = [&](const std::vector<uint8_t>& bytes) {
        FILE* f = fopen("chainAB1.tmp", "wb");
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    };

    std::vector<uint8_t> malformed = chain_file_of((work / "saved").string(), {{300, {}}});
    write(malformed);
    make_command_line(chain_marker_line);
    chain_restore_check();
    EXPECT_TRUE(std::filesystem::exists(work / "chainAB1.tmp"));
    EXPECT_EQ(std::filesystem::current_path(), work);
    EXPECT_EQ(text_of(command_line), chain_marker_line);

    write(chain_file_of((work / "saved").string(), {}));
    chain_restore_check();
    EXPECT_FALSE(std::filesystem::exists(work / "chainAB1.tmp"));
    EXPECT_EQ(std::filesystem::current_path(), work / "saved");
    EXPECT_EQ(text_of(command_line), "save");

    // Without the marker nothing is looked at.
    make_command_line("save chainAB1.tmp");
    chain_restore_check();
    EXPECT_EQ(text_of(command_line), "save chainAB1.tmp");
    std::filesystem::current_path(before); // a folder in use cannot be removed on Windows
    std::filesystem::remove_all(work);
}

namespace {

// A file of every kind of record on a small screen: size, cells of two pages, colours, print
// window, cursor, destination.
std::vector<uint8_t> every_record_file(const std::string& directory) {
    return chain_file_of(
        directory,
        {
            {258, std::vector<int32_t>(16, 0x00112233)},
            {256, {4, 3}},
            {257, {0, 0x1E411E42, 0x1E431E44, 0x07200720, 0x07200720, 0x07200720, 0x4F5A4F59}},
            {257, {3, 1, 2, 3, 4, 5, 6}},
            {258, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
            {262, {3}},
            {259, {30, 6}},
            {261, {2, 2}},
            {260, {3, 4, 1, 0, 31}},
            {262, {1}},
            {260, {2, 2, 0, 6, 7}},
        });
}

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

std::filesystem::path fresh_folder(const char* name) {
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / (name + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

} // namespace

// A valid file is restored whole: every record's effect is on the real screen, as the check
// worked it out, and the file is gone.
TEST(Chain, RestoresEveryKindOfRecordWhole) {
    char name[] = "empty-streets";
    char* argv[] = {name, nullptr};
    rt_set_up(1, argv);
    std::filesystem::path work = fresh_folder("chain-whole-");
    std::filesystem::path before = std::filesystem::current_path();
    ASSERT_EQ(chdir(work.string().c_str()), 0);
    std::vector<uint8_t> file = every_record_file(work.string());
    ChainState state;
    ASSERT_TRUE(chain_parse(file.data(), file.size(), &state));
    EXPECT_EQ(state.screen.columns, 4);
    EXPECT_EQ(state.screen.dest, 1);
    EXPECT_EQ(state.screen.pages[3].fg, 30);
    EXPECT_EQ(state.screen.pages[3].cursor_row, 3);
    EXPECT_EQ(state.screen.pages[1].cursor_row, 2);

    chain_reset_screen();
    write_file("chainXY7.tmp", file);
    chain_marked_command_line("go", "chainXY7.tmp");
    chain_restore_check();
    EXPECT_FALSE(std::filesystem::exists(work / "chainXY7.tmp"));
    EXPECT_EQ(chain_screen_mismatch(state), "");
    EXPECT_EQ(text_of(command_line), "go");
    std::filesystem::current_path(before); // a folder in use cannot be removed on Windows
    std::filesystem::remove_all(work);
}

// Every one-byte change and every cut of a valid file either restores whole (when the check takes
// the changed file) or restores nothing, changes nothing and leaves the file on disk.
TEST(Chain, MutatedFilesRestoreWholeOrNothing) {
    char name[] = "empty-streets";
    char* argv[] = {name, nullptr};
    rt_set_up(1, argv);
    std::filesystem::path work = fresh_folder("chain-mutated-");
    std::filesystem::path before = std::filesystem::current_path();
    ASSERT_EQ(chdir(work.string().c_str()), 0);
    std::vector<uint8_t> base = every_record_file(work.string());
    std::vector<std::vector<uint8_t>> mutants;
    for (size_t at = 0; at < base.size(); ++at) {
        for (int change : {1, -1, 0x80, 0xFF, 0x1F, 0x20}) {
            std::vector<uint8_t> m = base;
            m[at] = uint8_t(m[at] + change);
            mutants.push_back(m);
        }
        mutants.push_back(std::vector<uint8_t>(base.begin(), base.begin() + long(at)));
    }
    ChainState start{"", {}, chain_start_screen()};
    int restored = 0, refused = 0;
    for (size_t i = 0; i < mutants.size(); ++i) {
        SCOPED_TRACE("mutant " + std::to_string(i));
        const std::vector<uint8_t>& m = mutants[i];
        chain_reset_screen();
        write_file("chainMUT.tmp", m);
        chain_marked_command_line("go", "chainMUT.tmp");
        chain_restore_check();
        ChainState state;
        bool valid = chain_parse(m.data(), m.size(), &state) &&
                     (state.directory.empty() || std::filesystem::is_directory(state.directory));
        bool kept = std::filesystem::exists(work / "chainMUT.tmp");
        ASSERT_EQ(kept, !valid);
        // The same folder, however spelt: Windows' names ignore case ("c:" for "C:").
        ASSERT_TRUE(std::filesystem::equivalent(std::filesystem::current_path(), work));
        if (kept) {
            ++refused;
            ASSERT_EQ(chain_screen_mismatch(start), "");
            ASSERT_NE(text_of(command_line), "go");
        } else {
            ++restored;
            ASSERT_EQ(chain_screen_mismatch(state), "");
            ASSERT_EQ(text_of(command_line), "go");
        }
    }
    printf("%zu mutants: %d restored whole, %d refused\n", mutants.size(), restored, refused);
    EXPECT_GT(restored, 0);
    EXPECT_GT(refused, 0);
    std::filesystem::current_path(before);
    std::filesystem::remove_all(work);
}

namespace {

void busy_routine() {
    uint32_t mark = rt_program_prologue();
    for (int32_t line = 1;; ++line) stmt_end(mark, line);
}

} // namespace

// A request to end, from the close box or from rt_end's key, stops a program that is running
// statements and ends the process with exit code 0 within a few display passes.
TEST(Shutdown, AStopRequestEndsTheProcessPromptlyWithExitCode0) {
    for (bool close_box : {false, true}) {
        SCOPED_TRACE(close_box ? "close box" : "close request");
        ChildResult r = run_runtime(busy_routine, MESSAGE_BOX_YES, [close_box] {
            platform_sleep_ms(200);
            fprintf(stderr, "requested at %lld\n", monotonic_ms());
            if (close_box)
                exit_requests.store(EXIT_REQUEST_CLOSE);
            else
                close_requested.store(1);
            rt_wake_display(); // as the close box and rt_end do
        });
        ASSERT_TRUE(r.exited) << r.err;
        EXPECT_EQ(r.exit_code, 0);
        long long requested = 0;
        size_t at = r.err.find("requested at ");
        ASSERT_NE(at, std::string::npos) << r.err;
        requested = atoll(r.err.c_str() + at + 13);
        long long latency = r.end_ms - requested;
        printf("shutdown took %lld ms\n", latency);
        EXPECT_LT(latency, 500); // a few 16 ms display passes, with room for a busy machine
    }
}

namespace {

void returning_routine() {
    rt_program_prologue();
}

} // namespace

// A routine that returns leaves its thread parked, so a later close request still ends the process.
TEST(Shutdown, AProgramRoutineThatReturnsStillLetsTheProcessEnd) {
    ChildResult r = run_runtime(returning_routine, MESSAGE_BOX_YES, [] {
        platform_sleep_ms(100);
        exit_requests.store(EXIT_REQUEST_CLOSE);
        rt_wake_display();
    });
    ASSERT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.exit_code, 0);
}

namespace {

void announce_exit() {
    fputs("exit handler ran\n", stderr);
}

// Each routine sets the exit handler before anything can end the process.
void announcing_busy_routine() {
    rt_exit_set_handler(announce_exit);
    busy_routine();
}

void declined_error_routine() {
    rt_exit_set_handler(announce_exit);
    uint32_t mark = rt_program_prologue();
    rt_error(ERROR_ILLEGAL_FUNCTION_CALL);
    for (int32_t line = 1;; ++line) stmt_end(mark, line);
}

void critical_error_routine() {
    rt_exit_set_handler(announce_exit);
    rt_program_prologue();
    rt_error(ERROR_OUT_OF_MEMORY_CRITICAL);
}

} // namespace

// The exit handler runs before the process ends, whichever way it ends: the orderly end after a
// close request or a declined error, and the immediate end after a critical error.
TEST(Shutdown, EveryWayOutRunsTheExitHandlerFirst) {
    struct Case {
        const char* way;
        ProgramRoutine routine;
        int box_answer;
        bool close_box;
        int exit_code;
    };
    const Case cases[] = {
        {"close box", announcing_busy_routine, MESSAGE_BOX_YES, true, 0},
        {"declined error", declined_error_routine, MESSAGE_BOX_NO, false, 0},
        {"critical error", critical_error_routine, MESSAGE_BOX_ANSWER_OK, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        ChildResult r = run_runtime(c.routine, c.box_answer, [&c] {
            if (!c.close_box) return;
            platform_sleep_ms(100);
            exit_requests.store(EXIT_REQUEST_CLOSE);
            rt_wake_display();
        });
        ASSERT_TRUE(r.exited) << r.err;
        EXPECT_EQ(r.exit_code, c.exit_code);
        EXPECT_NE(r.err.find("exit handler ran"), std::string::npos) << r.err;
    }
}
