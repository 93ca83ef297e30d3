// The chain-state file under libFuzzer: every input is written as the chain-state file of a
// program started with the chain marker, and restored as at start-up. The oracle:
// - a file the check refuses stays on disk and changes nothing: screen, working directory and
//   command line are as start-up left them;
// - a file the check takes is deleted and restored whole: the real screen is what the check
//   worked out, the directory is the file's, the marker has left the command line.
// A violation ends the run (abort), as a crash does.
#include "host/startup.h"
#include "tests/support/chain_oracle.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char FILE_NAME[] = "chainFUZ.tmp";
std::string work;

[[noreturn]] void violation(const std::string& what) {
    fprintf(stderr, "chain oracle: %s\n", what.c_str());
    abort();
}

std::string current_folder() {
    char here[4096];
    return getcwd(here, sizeof here) ? here : "";
}

std::string command_line_text() {
    return std::string(reinterpret_cast<const char*>(command_line->data),
                       size_t(command_line->len));
}

bool directory_enterable(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char name[] = "empty-streets";
    char* argv[] = {name, nullptr};
    rt_set_up(1, argv);
    work = "/tmp/chain-fuzz-" + std::to_string(getpid());
    mkdir(work.c_str(), 0700);
    if (chdir(work.c_str()) != 0) violation("no work folder");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (chdir(work.c_str()) != 0) violation("no work folder");
    chain_reset_screen();
    FILE* f = fopen(FILE_NAME, "wb");
    if (f == nullptr || fwrite(data, 1, size, f) != size) violation("cannot write the file");
    fclose(f);
    chain_marked_command_line("go", FILE_NAME);
    std::string marked = command_line_text();
    chain_restore_check();

    ChainState state;
    bool valid = chain_parse(data, size, &state) &&
                 (state.directory.empty() || directory_enterable(state.directory));
    bool kept = access((work + "/" + FILE_NAME).c_str(), F_OK) == 0;
    if (kept == valid) violation(valid ? "a valid file was not deleted" : "an invalid file went");
    if (!valid) {
        ChainState start{"", {}, chain_start_screen()};
        if (std::string m = chain_screen_mismatch(start); !m.empty())
            violation("an invalid file changed the screen: " + m);
        if (current_folder() != work) violation("an invalid file changed the directory");
        if (command_line_text() != marked) violation("an invalid file changed the command line");
        unlink(FILE_NAME);
        return 0;
    }
    if (std::string m = chain_screen_mismatch(state); !m.empty())
        violation("a valid file was not restored whole: " + m);
    std::string expected_folder = state.directory.empty() ? work : state.directory;
    char resolved[4096];
    if (realpath(expected_folder.c_str(), resolved) == nullptr || current_folder() != resolved)
        violation("the directory was not restored");
    if (command_line_text() != "go") violation("the marker stayed on the command line");
    return 0;
}
