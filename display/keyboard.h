// Keyboard input. Every key of a front end (pressed in the window or the page, sent by a terminal,
// typed from a line of plain text) reaches two queues:
// - the KeyBuffer, a 16-slot ring of (character, scan code) pairs in LowMemory shaped like the PC
//   keyboard buffer, read by key_inkey as a string of one or two characters;
// - the KeyHitQueue, an 8,192-entry ring of key codes (press positive, release negative), read by
//   key_hit one code at a time.
// Between the front end and the queues sit the translation into key codes, the set of keys held
// down (which decides whether Shift, Ctrl or Alt modify a key) and the Pause, Break and Alt+Enter
// keys. Key events arrive on the main thread, lock-key changes on the display thread; the queues
// are read on the program thread.
//
// Waits for the player. The program thread tells whoever set the handler of rt_player_waits
// (runtime/flags.h) that it waits for the player, once a wait: key_inkey when it is about to wait
// for the second time since it last took a key (the first wait may be the last read of a loop
// that empties the buffer, which ends there), as PLAYER_WAIT_KEY; and the command editor's wait,
// as PLAYER_WAIT_PROMPT, which key_hit finds when it finds the queue empty right after a key_inkey
// that found the buffer empty (the editor's drain of the queues ends so, and its first pass that
// reads no key is its wait) or for the second time in a row since it took a code (after a key the
// editor reads one code a pass). That wait is told when the screen it waits at is presented
// (key_screen_presented, which display_now calls), or at the next empty read if none is. Each
// passes key_presses as read before it looked at its queue.
#pragma once

#include <atomic>
#include <cstdint>

struct DynString;

// The codes of the control keys among the character keys: a character key's code is its byte.
inline constexpr int32_t KEY_CODE_BACKSPACE = 8;
inline constexpr int32_t KEY_CODE_TAB = 9;
inline constexpr int32_t KEY_CODE_ENTER = 13;
inline constexpr int32_t KEY_CODE_ESC = 27;

// Key codes beyond the characters (1 to 255) and the extended keys (256 to 65,535, high byte =
// scan code, except F11 and F12).

inline constexpr int32_t KEY_F1 = 0x3B00;
inline constexpr int32_t KEY_F11 = 0x8500;
inline constexpr int32_t KEY_F12 = 0x8600;
inline constexpr int32_t KEY_UP = 0x4800;
inline constexpr int32_t KEY_LEFT = 0x4B00;
inline constexpr int32_t KEY_RIGHT = 0x4D00;
inline constexpr int32_t KEY_DOWN = 0x5000;
inline constexpr int32_t KEY_HOME = 0x4700;
inline constexpr int32_t KEY_END = 0x4F00;
inline constexpr int32_t KEY_PAGE_UP = 0x4900;
inline constexpr int32_t KEY_PAGE_DOWN = 0x5100;
inline constexpr int32_t KEY_INSERT = 0x5200;
inline constexpr int32_t KEY_DELETE = 0x5300;
inline constexpr int32_t KEY_NUM_LOCK = 100300;
inline constexpr int32_t KEY_CAPS_LOCK = 100301;
inline constexpr int32_t KEY_RIGHT_SHIFT = 100303;
inline constexpr int32_t KEY_LEFT_SHIFT = 100304;
inline constexpr int32_t KEY_RIGHT_CTRL = 100305;
inline constexpr int32_t KEY_LEFT_CTRL = 100306;
inline constexpr int32_t KEY_RIGHT_ALT = 100307;
inline constexpr int32_t KEY_LEFT_ALT = 100308;
inline constexpr int32_t KEY_PAUSE = 100019;
inline constexpr int32_t KEY_BREAK = 100318;
inline constexpr int32_t KEY_CODE_ZERO = 200013; // stands for a key whose code is 0

// One press or release, as the window layer reports it. A code that is no key code of the
// keyboard (below 0, or above 65,535 and none of the named keys above) is refused: it changes
// nothing, and is neither held nor queued.
void key_down(int32_t code);
void key_up(int32_t code);
bool key_code_known(int32_t code);
bool key_is_held(int32_t code);

// The oldest KeyBuffer entry as a temporary string of one or two characters, or an empty one.
// Gives up the processor on every call. The rule that keeps waiting loops asleep without losing a
// key: a queued key is taken at once; with nothing queued the call returns the empty string at
// once, unless the previous call also found nothing, and only then it first sleeps until a key
// reaches the buffer or key_wake_readers is called and still returns the empty string, leaving
// any key that arrived meanwhile queued for the next call. The first such sleep since a key was
// taken lasts 50 ms at most (it may be the last read of a loop that empties the buffer), later
// ones a second (or the limit of key_set_inkey_wait_limit). So a loop that reads until the
// buffer is empty ends as soon as it is, discarding only the keys queued before it, and a loop
// that waits for a key sleeps until one comes and takes it on the call after it arrived.
DynString* key_inkey();

// Bounds the sleep of key_inkey to `ms` milliseconds; WAKE_SAFETY_LOOK_MS by default. A program
// that has work of its own while it reads keys (a clock on its screen) bounds it; the game does
// not.
void key_set_inkey_wait_limit(int32_t ms);

// Ends a wait of key_inkey at once. The shutdown calls it, so that a program thread waiting for
// a key reaches its statement check and parks without delay.
void key_wake_readers();

// The oldest KeyHitQueue code, or 0.
int32_t key_hit();

// The program presented its screen (display_now): a wait that key_hit found is told now, with
// the screen as the player sees it.
void key_screen_presented();

// Start-up: records the modifier and lock keys already down, then empties both queues.
void keyboard_init();

// Brings Caps Lock and Num Lock in step with the X server: a lock turned on shows as a press of
// its code, turned off as a release. Called by the display thread.
void sync_lock_keys();

// Whether the keyboard follows the system's key state (platform/key_state.h): the modifiers
// already held at start-up and the lock keys as they change. A front end whose keys come from a
// stream of text, with no keyboard state to read, turns it off before the start-up; keyboard_init
// and sync_lock_keys then read nothing. On by default.
void keyboard_follow_system_keys(bool follow);

// Holds the program as the Pause key does (PAUSE_BY_FRONT_END), or lets it go on: for a front end
// that cannot show the screen just now. No key ends this hold; keys still reach the queues.
void key_hold_program(bool hold);
