// The transcript follows the screens on the program thread: it writes a screen at the wait for
// the player and, where the key came before the wait was told, at the key taken; the prompt once a
// command, the command once it is given.
#include "tests/display/display_fixture.h"

#include "display/transcript.h"
#include "runtime/flags.h"
#include "screen/text.h"

#include <string>

namespace {

std::string read_out;

void reader(const char* text, size_t size) {
    read_out.append(text, size);
}

class TranscriptTest : public ::testing::Test {
  protected:
    void SetUp() override {
        make_start_up_screen();
        read_out.clear();
        transcript_set_reader(reader);
        transcript_follow_waits(false);
    }

    // What was written since the last call.
    static std::string taken() {
        std::string text = read_out;
        read_out.clear();
        return text;
    }
};

TEST_F(TranscriptTest, AScreenIsWrittenOnceAtItsWaitOrAtTheKeyTakenThere) {
    put_text(1, 1, "A STREET", 0x07);
    rt_key_taken(PLAYER_WAIT_KEY);
    EXPECT_EQ(taken(), "A STREET\n") << "the key came before the wait was told";
    rt_key_taken(PLAYER_WAIT_KEY);
    EXPECT_EQ(taken(), "") << "nothing new";

    put_text(2, 1, "A HOUSE", 0x07);
    rt_player_waits(PLAYER_WAIT_KEY, 0);
    EXPECT_EQ(taken(), "A HOUSE\n");
    rt_key_taken(PLAYER_WAIT_KEY);
    EXPECT_EQ(taken(), "") << "written at the wait";
}

TEST_F(TranscriptTest, ThePromptIsWrittenOnceACommandAndTheCommandOnceGiven) {
    put_text(1, 1, "MOVES: 0", 0x07);
    put_text(3, 1, "> ", 0x07);
    rt_key_taken(PLAYER_WAIT_PROMPT);
    EXPECT_EQ(taken(), "MOVES: 0\n>\n") << "the first key of the command, no wait told";
    for (const char* line : {"> N", "> NO"}) {
        put_text(3, 1, line, 0x07);
        rt_player_waits(PLAYER_WAIT_PROMPT, 0);
        rt_key_taken(PLAYER_WAIT_PROMPT);
    }
    EXPECT_EQ(taken(), "") << "not at each key typed into it";

    put_text(3, 1, "> N  ", 0x07);
    transcript_command_given();
    put_text(1, 1, "MOVES: 1", 0x07);
    put_text(3, 1, ">    ", 0x07);
    rt_key_taken(PLAYER_WAIT_PROMPT);
    EXPECT_EQ(taken(), "> N\nMOVES: 1\n") << "the command, then the next prompt (its \">\" stood)";
}

} // namespace
