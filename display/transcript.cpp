#include "display/transcript.h"

#include "display/keyboard.h"
#include "display/wait_lines.h"
#include "platform/message_box.h"
#include "runtime/flags.h"
#include "runtime/shared_bytes.h"
#include "screen/images.h"
#include "screen/text.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <vector>

namespace {

// The file, opened before the threads start; writes from the program thread, a box's thread and
// the plain front end's loop take their turns.
struct TranscriptFile {
    std::mutex turn;
    FILE* file;
};
TranscriptFile transcript = {{}, nullptr};

// What the transcript follows the waits with: the lines written last and the shown message box.
// Program thread only, except shown_box, set before the threads start.
struct TranscriptWaits {
    bool utf8;
    WrittenLines written;
    bool prompt_written;       // the last wait written was the command prompt
    uint32_t enters_at_prompt; // key_enter_presses when it was written
    MessageBoxFunction shown_box;
    std::vector<uint8_t> cells;
};
TranscriptWaits waits = {false, {{}, 0, false}, false, 0, nullptr, {}};

// Writes the lines the display page adds since the screen written last.
void write_page() {
    const ImageRecord* page = display_page.record.load();
    if (page == nullptr || page->data == nullptr || page->row_marks == nullptr) return;
    size_t bytes = size_t(page->width) * page->height * 2;
    waits.cells.resize(bytes);
    shared_read_cells(waits.cells.data(), page->data, bytes);
    std::vector<uint8_t> marks(page->height);
    for (size_t row = 0; row < marks.size(); ++row)
        marks[row] = shared_load_byte(page->row_marks + row);
    ScreenCells screen = {waits.cells.data(), marks.data(), page->width, page->height};
    std::string text = wait_lines_new(waits.written, wait_lines_of_cells(screen, waits.utf8),
                                      scr_clear_count.load());
    transcript_write(text);
}

// On the program thread, as it begins to wait. The command editor tells a wait at every key
// typed into the prompt: only the first after an Enter is written.
void on_player_wait(int32_t wait, uint32_t) {
    uint32_t enters = key_enter_presses.load();
    if (wait == PLAYER_WAIT_PROMPT && waits.prompt_written && enters == waits.enters_at_prompt)
        return;
    waits.prompt_written = wait == PLAYER_WAIT_PROMPT;
    waits.enters_at_prompt = enters;
    write_page();
}

int box_with_transcript(const char* text, const char* caption, int buttons, bool system_modal) {
    transcript_write(wait_lines_of_box(caption, text, buttons));
    return waits.shown_box(text, caption, buttons, system_modal);
}

} // namespace

bool transcript_open(const char* path) {
    transcript.file = fopen(path, "wb");
    return transcript.file != nullptr;
}

bool transcript_on() {
    return transcript.file != nullptr;
}

void transcript_write(const std::string& text) {
    if (transcript.file == nullptr || text.empty()) return;
    std::lock_guard<std::mutex> guard(transcript.turn);
    fwrite(text.data(), 1, text.size(), transcript.file);
    fflush(transcript.file);
}

void transcript_follow_waits(bool utf8) {
    if (transcript.file == nullptr) return;
    waits.utf8 = utf8;
    waits.shown_box = message_box;
    message_box = box_with_transcript;
    rt_set_player_wait_handler(on_player_wait);
}
