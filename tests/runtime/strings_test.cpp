// Dynamic strings: the string space and its compaction, temporaries and marks, the rules of
// assignment and concatenation, the low-memory area, variable storage, memory locks and the index
// check.
#include "platform/message_box.h"
#include "runtime/errors.h"
#include "tests/runtime/strings_support.h"
#include "tests/support/child_process.h"
#include "tests/support/message_box_script.h"

#include <climits>
#include <vector>

namespace {

// Byte offset of a string's data from the start of the string space. Tests compare it with
// space_used, which marks where the next string would begin.
size_t space_offset(const DynString* s) {
    return size_t(s->data - dstr_storage_info().space_start);
}

// The helpers treat a string as held on the temporary stack only when it is marked temporary and
// has a nonzero slot index. A temporary whose temp_index is 0 does not count.
bool on_stack(const DynString* s) {
    return s->is_temp == 1 && s->temp_index != 0;
}

// --- Construction and release -------------------------------------------------------------------

TEST_F(StringsTest, NewStringsFollowEachOtherWithThirtyTwoSpareBytes) {
    DynString* a = var_with("0123456789");
    DynString* b = var_with("abc");
    // Each new string takes its length plus 32 spare bytes. So b starts 10 + 32 = 42 bytes after
    // a, and the used space ends 3 + 32 bytes after b's start.
    EXPECT_EQ(b->data, a->data + 10 + 32);
    EXPECT_EQ(dstr_storage_info().space_used, int64_t(space_offset(b) + 3 + 32));
    EXPECT_EQ(a->temp_index, 0);
    EXPECT_EQ(a->is_temp, 0);
    dstr_free(b);
    dstr_free(a);
}

TEST_F(StringsTest, FreeingTheLastStringGivesItsBytesBack) {
    DynString* a = var_with("first");
    int64_t after_a = dstr_storage_info().space_used;
    DynString* b = var_with(std::string(500, 'b'));
    dstr_free(b);
    // Freeing the string at the end of the space lowers space_used back to where it was before
    // that string, here to after_a.
    EXPECT_EQ(dstr_storage_info().space_used, after_a);
    DynString* c = var_with("c");
    // Because space_used had come back down, the next string starts exactly at after_a.
    EXPECT_EQ(space_offset(c), size_t(after_a)); // the freed bytes are used again
    dstr_free(c);
    dstr_free(a);
}

TEST_F(StringsTest, LiteralsAreReadOnlyTemporariesOverTheirText) {
    static const char text[] = "GO NORTH";
    // A literal wraps the caller's text without copying it. The text must outlive the temporary,
    // which is why it is static here.
    DynString* s = dstr_from_literal(text, 8);
    EXPECT_EQ(s->data, reinterpret_cast<const uint8_t*>(text));
    EXPECT_EQ(s->len, 8);
    EXPECT_EQ(s->is_readonly, 1);
    EXPECT_TRUE(on_stack(s));
    // A null text gives an empty string rather than a failure.
    DynString* none = dstr_from_text(nullptr);
    EXPECT_EQ(none->len, 0);
    EXPECT_EQ(dstr_from_text("LOOK")->len, 4);
}

TEST_F(StringsTest, MakeTempHandsAPermanentStringToTheNextRelease) {
    DynString* local = var_with("result");
    uint32_t before = dstr_temp_top();
    // The same pointer comes back; only its temporary status changes.
    EXPECT_EQ(dstr_make_temp(local), local);
    EXPECT_TRUE(on_stack(local));
    EXPECT_EQ(dstr_make_temp(local), local); // already a temporary: stays in its slot
    EXPECT_EQ(dstr_temp_top(), before + 1);
    int32_t free_before = dstr_storage_info().free_records;
    // Releasing down to before frees the string's record, one more free record. A permanent string
    // made temporary this way is freed like any other temporary.
    dstr_release_temps(before, 0);
    EXPECT_EQ(dstr_storage_info().free_records, free_before + 1);
}

// --- Temporaries and marks ----------------------------------------------------------------------

TEST_F(StringsTest, AStatementOfThousandsOfTemporariesEndsAtTheMark) {
    // A long concatenation: every step consumes the two temporaries before it.
    DynString* line = literal("x");
    // Each step gives the joined temporary and consumes both inputs, so the stack stays shallow.
    // After 5000 steps the line holds 1 + 5000 = 5001 bytes.
    for (int i = 0; i < 5000; ++i) line = dstr_concat(line, literal("y"));
    EXPECT_EQ(line->len, 5001);
    // The test expects dstr_release_temps to return its second argument unchanged, here 7.
    EXPECT_EQ(dstr_release_temps(mark, 7), 7);
    EXPECT_EQ(dstr_temp_top(), mark);

    // Temporaries nobody consumes: the stack grows past its first capacity.
    uint32_t capacity = dstr_storage_info().temp_capacity;
    // Each literal takes a slot that nothing consumes, so capacity + 10 of them force the stack to
    // grow.
    for (uint32_t i = 0; i < capacity + 10; ++i) literal("t");
    EXPECT_GT(dstr_storage_info().temp_capacity, capacity);
    EXPECT_SPACE_SOUND();
    dstr_release_temps(mark, 0);
    EXPECT_EQ(dstr_temp_top(), mark);
}

TEST_F(StringsTest, FreeingTheTopTemporaryDropsTheDeadSlotsBelowIt) {
    DynString* a = temp_with("a");
    DynString* b = temp_with("b");
    DynString* c = temp_with("c");
    // b's slot becomes dead, but the top still counts a, b and c: mark + 3.
    dstr_free(b); // in the middle: the top stays
    EXPECT_EQ(dstr_temp_top(), mark + 3);
    // Freeing c at the top also drops b's dead slot below it, leaving only a: mark + 1.
    dstr_free(c); // the top comes down over b's dead slot
    EXPECT_EQ(dstr_temp_top(), mark + 1);
    EXPECT_TRUE(on_stack(a));
}

// A routine whose mark sits just above a dead slot: its release stops at the mark, so that what
// its next statement makes is released with that statement.
TEST_F(StringsTest, ReleaseStopsAtTheMarkAboveADeadSlot) {
    DynString* variable = var_with("");
    temp_with("a");
    DynString* b = temp_with("b");
    DynString* c = temp_with("c");
    dstr_free(b);
    // The top comes down from mark + 3 to mark + 2 and stops on b's dead slot. It does not fall
    // through the dead slot to a's.
    dstr_assign(variable, c); // takes c over; the top comes down by one, onto b's dead slot
    uint32_t routine_mark = dstr_temp_top();
    ASSERT_EQ(routine_mark, mark + 2);

    literal("made in the routine");
    // The release must not sink below routine_mark into b's dead slot. Otherwise the next
    // statement's temporaries would get slots under the routine's mark, and that mark's release
    // would miss them.
    dstr_release_temps(routine_mark, 0);
    EXPECT_EQ(dstr_temp_top(), routine_mark);
    DynString* next = temp_with("next statement");
    EXPECT_GE(uint32_t(next->temp_index), routine_mark);
    dstr_release_temps(routine_mark, 0);
    EXPECT_EQ(dstr_temp_top(), routine_mark);
    dstr_free(variable);
}

// --- Concatenation and comparison ---------------------------------------------------------------

TEST_F(StringsTest, ConcatenationWithAnEmptySideReturnsTheOtherSideItself) {
    DynString* permanent = var_with("NORTH");
    DynString* empty = literal("");
    // With an empty right side the left side comes back as it is, with no new string.
    EXPECT_EQ(dstr_concat(permanent, empty), permanent);
    EXPECT_TRUE(on_stack(empty)); // not freed: released with the statement

    DynString* temporary = temp_with("SOUTH");
    // The same holds with an empty left side. The temporary is returned, not copied.
    EXPECT_EQ(dstr_concat(literal(""), temporary), temporary);
    EXPECT_EQ(value_of(temporary), "SOUTH");
    dstr_free(permanent);
}

TEST_F(StringsTest, ConcatenationConsumesItsTemporariesAndKeepsVariables) {
    DynString* variable = var_with("GO ");
    DynString* word = temp_with("EAST");
    int32_t live_before = dstr_storage_info().live_strings;
    // word is consumed and joined is new, so the count of live strings is unchanged. The variable
    // keeps its value.
    DynString* joined = dstr_concat(variable, word);
    EXPECT_EQ(value_of(joined), "GO EAST");
    EXPECT_TRUE(on_stack(joined));
    EXPECT_EQ(dstr_storage_info().live_strings, live_before); // word gone, joined new
    EXPECT_EQ(value_of(variable), "GO ");

    DynString* twice = temp_with("ab");
    // Both sides are one temporary. The result is "abab", and the space check confirms the shared
    // input was freed only once.
    EXPECT_EQ(value_of(dstr_concat(twice, twice)), "abab"); // one string on both sides: freed once
    EXPECT_SPACE_SOUND();
    dstr_free(variable);
}

TEST_F(StringsTest, AChainOfConcatenationsGrowsItsFirstTemporaryInPlace) {
    DynString* place = var_with("the crossroads");
    // first is a fresh temporary at the end of the space. That is what lets the next
    // concatenations extend it.
    DynString* first = dstr_concat(literal("You are at "), place);
    uint8_t* bytes = first->data;
    DynString* chained = dstr_concat(first, literal(" now"));
    chained = dstr_concat(chained, dstr_from_literal(".", 1));
    EXPECT_EQ(chained, first);
    EXPECT_EQ(chained->data, bytes);
    EXPECT_EQ(value_of(chained), "You are at the crossroads now.");
    // "You are at the crossroads now." is 11 + 14 + 4 + 1 = 30 bytes. The string keeps its 32
    // spare bytes after growing.
    EXPECT_EQ(dstr_storage_info().space_used, int64_t(space_offset(chained) + 30 + 32));

    // A new temporary now follows chained, so chained cannot extend in place. The next
    // concatenation makes a separate string.
    temp_with("after it"); // no longer the end of the space: a new temporary
    DynString* joined = dstr_concat(chained, literal("!"));
    EXPECT_NE(joined, chained);
    EXPECT_EQ(value_of(joined), "You are at the crossroads now.!");
    EXPECT_EQ(value_of(place), "the crossroads");
    EXPECT_SPACE_SOUND();
    dstr_free(place);
}

// equal holds the expected result of dstr_equal: -1 when the strings match, 0 when they differ.
struct CompareCase {
    std::string a, b;
    int32_t equal;
};

TEST_F(StringsTest, ComparisonIsLengthFirstAndBytewiseAndFreesNothing) {
    // The cases cover case differences, embedded zero bytes compared as bytes, and a trailing zero
    // byte that makes "a" and "a\0" differ by length alone.
    const CompareCase cases[] = {
        {"", "", -1},
        {"LOOK", "LOOK", -1},
        {"LOOK", "look", 0},
        {std::string("a\0b", 3), std::string("a\0b", 3), -1},
        {std::string("a\0b", 3), std::string("a\0c", 3), 0},
        {"a", std::string("a\0", 2), 0},
        {"ab", "a", 0},
    };
    for (const CompareCase& c : cases) {
        SCOPED_TRACE(c.a + "|" + c.b);
        DynString* a = temp_with(c.a);
        DynString* b = temp_with(c.b);
        EXPECT_EQ(dstr_equal(a, b), c.equal);
        EXPECT_EQ(dstr_not_equal(a, b), c.equal ? 0 : -1);
        // Comparison consumes neither operand; both stay on the stack.
        EXPECT_TRUE(on_stack(a) && on_stack(b));
        EXPECT_EQ(value_of(a), c.a);
    }
}

TEST_F(StringsTest, ZeroBytesKeepTheirPlaceThroughConcatenationAndAssignment) {
    const std::string with_zeros("\0A\0\0B\0", 6);
    DynString* variable = var_with("");
    // Six bytes plus one zero byte give seven. Nothing stops at the first zero byte.
    dstr_assign(variable, dstr_concat(temp_with(with_zeros), temp_with(std::string(1, '\0'))));
    EXPECT_EQ(value_of(variable), with_zeros + std::string(1, '\0'));
    dstr_free(variable);
}

// --- Assignment ---------------------------------------------------------------------------------

TEST_F(StringsTest, AssignmentTakesOverAnOwnedTemporaryWithoutCopying) {
    DynString* variable = var_with("old");
    DynString* value = temp_with("a new value");
    uint8_t* bytes = value->data;
    int32_t slot = value->list_index;
    int32_t free_before = dstr_storage_info().free_records;
    // The variable takes the temporary's bytes and its list slot, with no copy. Only the
    // temporary's record is freed, hence free_records + 1.
    EXPECT_EQ(dstr_assign(variable, value), variable);
    EXPECT_EQ(variable->data, bytes);
    EXPECT_EQ(variable->list_index, slot);
    EXPECT_EQ(value_of(variable), "a new value");
    EXPECT_EQ(variable->is_temp, 0);
    EXPECT_EQ(dstr_storage_info().free_records, free_before + 1);
    // value was the top temporary, so taking it over brings the top back to mark.
    EXPECT_EQ(dstr_temp_top(), mark); // the taken-over temporary was on top
    EXPECT_SPACE_SOUND();
    dstr_free(variable);
}

TEST_F(StringsTest, AssignmentCopiesALiteralAndFreesIt) {
    static const char text[] = "LOOK";
    DynString* variable = var_with("INVENTORY");
    uint8_t* place = variable->data;
    DynString* value = dstr_from_literal(text, 4);
    dstr_assign(variable, value);
    // "LOOK" (4 bytes) fits in the 9 bytes "INVENTORY" held, so it is copied over the variable's
    // own bytes. The literal is then freed, and its text is left as it was.
    EXPECT_EQ(variable->data, place); // shorter: copied over its own bytes
    EXPECT_EQ(value_of(variable), "LOOK");
    EXPECT_EQ(dstr_temp_top(), mark);
    EXPECT_STREQ(text, "LOOK");
    dstr_free(variable);
}

TEST_F(StringsTest, AStringGrowsInPlaceIntoItsSpareBytesAndMovesBeyondThem) {
    DynString* grown = var_with("");
    DynString* follower = var_with("F");
    uint8_t* place = grown->data;

    // grown held 0 bytes plus 32 spare, so exactly 32 bytes fit without moving. follower just
    // after it is untouched.
    dstr_assign(grown, literal("0123456789012345678901234567890X")); // 32 bytes
    EXPECT_EQ(grown->data, place);
    EXPECT_EQ(value_of(follower), "F");

    int64_t end_of_space = dstr_storage_info().space_used;
    const std::string forty(40, 'q');
    // 40 bytes exceed the 32 available. The string moves to the end of the space and takes exactly
    // 40 bytes, with no spare, as the next line checks.
    dstr_assign(grown, literal(forty.c_str()));
    EXPECT_EQ(space_offset(grown), size_t(end_of_space)); // relocated to the end of the space
    EXPECT_EQ(dstr_storage_info().space_used, end_of_space + 40); // without spare bytes
    EXPECT_EQ(value_of(grown), forty);
    EXPECT_EQ(value_of(follower), "F");

    uint8_t* moved = grown->data;
    // Shrinking never moves a string.
    dstr_assign(grown, literal("short")); // a shorter value stays where it is
    EXPECT_EQ(grown->data, moved);
    EXPECT_EQ(value_of(grown), "short");
    EXPECT_SPACE_SOUND();
    dstr_free(follower);
    dstr_free(grown);
}

TEST_F(StringsTest, TheLastStringGrowsInPlaceWhileTheSpaceHasRoom) {
    DynString* last = var_with("");
    uint8_t* place = last->data;
    const std::string long_value(5000, 'L');
    // As the last string in the space it grows by 5000 bytes where it is. It gets no spare bytes:
    // the used space ends exactly at its last byte.
    dstr_assign(last, literal(long_value.c_str()));
    EXPECT_EQ(last->data, place);
    EXPECT_EQ(value_of(last), long_value);
    EXPECT_EQ(dstr_storage_info().space_used, int64_t(space_offset(last) + 5000));
    EXPECT_SPACE_SOUND();
    dstr_free(last);
}

TEST_F(StringsTest, AStringGrowsInPlaceIntoAFreedNeighbour) {
    DynString* grown = var_with("ab");
    DynString* neighbour = var_with(std::string(30, 'n'));
    DynString* beyond = var_with("Z");
    uint8_t* place = grown->data;
    // Freeing neighbour is what makes room. Without it only 2 + 32 = 34 bytes would be available
    // in place.
    dstr_free(neighbour);
    const std::string value(90, 'g'); // fits up to beyond's first byte: 2 + 32 + 30 + 32 = 96
    dstr_assign(grown, literal(value.c_str()));
    EXPECT_EQ(grown->data, place);
    EXPECT_EQ(value_of(grown), value);
    EXPECT_EQ(value_of(beyond), "Z");
    EXPECT_SPACE_SOUND();
    dstr_free(beyond);
    dstr_free(grown);
}

// A read-only dest owns no bytes: writing over its text would change a constant.
TEST_F(StringsTest, AssignmentToAReadOnlyStringGivesItBytesOfItsOwn) {
    static const char text[] = "CONSTANT";
    // dest wraps the static text directly, so it starts read-only.
    DynString* dest = dstr_from_literal(text, 8);
    dstr_assign(dest, literal("abc"));
    EXPECT_EQ(value_of(dest), "abc");
    EXPECT_EQ(dest->is_readonly, 0);
    EXPECT_STREQ(text, "CONSTANT");
    // Once it owns bytes, dest can also take over a temporary like any variable.
    dstr_assign(dest, temp_with("taken over"));
    EXPECT_EQ(value_of(dest), "taken over");
    EXPECT_SPACE_SOUND();
}

TEST_F(StringsTest, AFixedLengthStringKeepsItsLength) {
    uint8_t storage[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
    // A fixed-length string built on the C++ stack over local storage. It has no list slot and no
    // spare bytes.
    DynString fixed{};
    fixed.data = storage;
    fixed.len = 6;
    fixed.is_fixed = 1;
    // A shorter value is padded with spaces to the fixed 6 bytes: "AB" becomes "AB" plus four
    // spaces.
    dstr_assign(&fixed, literal("AB"));
    EXPECT_EQ(value_of(&fixed), "AB    ");
    // A longer value is cut to 6 bytes. The temporary is still released, so the top returns to
    // mark.
    dstr_assign(&fixed, temp_with("ABCDEFGH"));
    EXPECT_EQ(value_of(&fixed), "ABCDEF");
    EXPECT_EQ(dstr_temp_top(), mark);
}

TEST_F(StringsTest, AssigningAStringToItselfChangesNothing) {
    DynString* t = temp_with("same");
    // Assigning a temporary to itself neither frees it nor takes it off the stack.
    EXPECT_EQ(dstr_assign(t, t), t);
    EXPECT_EQ(value_of(t), "same");
    EXPECT_TRUE(on_stack(t));
}

// --- Compaction, growth and the list ------------------------------------------------------------

TEST_F(StringsTest, CompactionMovesStringsDownOverDeadBytesAndLeavesSmallGaps) {
    // Each 8-byte value occupies 8 + 32 = 40 bytes, so x, y, w and z lie 40 bytes apart.
    DynString* x = var_with("xxxxxxxx");
    DynString* y = var_with("yyyyyyyy");
    DynString* w = var_with("wwwwwwww");
    DynString* z = var_with("zzzzzzzz");
    StorageInfo info = dstr_storage_info();
    // filler takes half of the space left, so that big below cannot fit after s.
    DynString* filler = var_with(std::string(size_t(info.space_size - info.space_used) / 2, 'f'));
    DynString* s = var_with("ssss");
    dstr_free(w);
    dstr_free(filler);
    info = dstr_storage_info();

    // Does not fit after s, but fits easily once the dead bytes are gone: compaction, no growth.
    DynString* big = var_with(std::string(size_t(info.space_size - info.space_used), 'B'));
    StorageInfo after = dstr_storage_info();
    EXPECT_EQ(after.compactions, info.compactions + 1);
    EXPECT_EQ(after.growths, info.growths);
    // x keeps its 32 spare bytes as a gap before y.
    EXPECT_EQ(y->data, x->data + 40); // a gap of 32 bytes stays
    // The 72 bytes after y (its 32 spare plus w's 40) are closed completely. z moves down to sit 8
    // bytes after y.
    EXPECT_EQ(z->data, y->data + 8);  // w's 40 bytes and the 32 spare bytes before: packed
    EXPECT_EQ(s->data, z->data + 8);
    EXPECT_EQ(value_of(x) + value_of(y) + value_of(z) + value_of(s),
              "xxxxxxxxyyyyyyyyzzzzzzzzssss");
    // big follows s with no gap, so s's spare bytes were packed away as well.
    EXPECT_EQ(big->data, s->data + 4);
    EXPECT_SPACE_SOUND();
    for (DynString* d : {big, s, z, y, x}) dstr_free(d);
}

TEST_F(StringsTest, GrowthDoublesTheSpaceAndKeepsEveryValue) {
    std::vector<DynString*> strings;
    std::vector<std::string> values;
    int64_t first_size = dstr_storage_info().space_size;
    int64_t growths = dstr_storage_info().growths;
    // The loop adds strings of 20000 + i bytes until the space has grown twice. Two doublings give
    // at least 4 times the first size.
    for (int i = 0; dstr_storage_info().growths < growths + 2; ++i) {
        values.push_back(std::string(size_t(20000 + i), char('a' + i % 26)));
        strings.push_back(var_with(values.back()));
    }
    StorageInfo info = dstr_storage_info();
    EXPECT_GE(info.space_size, 4 * first_size);
    // Every value survives both moves into a larger space.
    for (size_t i = 0; i < strings.size(); ++i) EXPECT_EQ(value_of(strings[i]), values[i]) << i;
    EXPECT_SPACE_SOUND();
    for (DynString* s : strings) dstr_free(s);
}

TEST_F(StringsTest, TheListSqueezesDeadSlotsAndDoublesWhenStillHalfFull) {
    // Every assignment from a temporary leaves a dead slot behind.
    DynString* variable = var_with("");
    int32_t capacity = dstr_storage_info().list_capacity;
    // Each assignment takes over a temporary and leaves its old record dead. capacity + 11
    // assignments would overflow the list, but squeezing out the dead slots makes room without
    // growing it.
    for (int32_t i = 0; i <= capacity + 10; ++i) dstr_assign(variable, temp_with("v"));
    StorageInfo info = dstr_storage_info();
    EXPECT_EQ(info.list_capacity, capacity); // squeezed, not grown
    EXPECT_LT(info.list_count, capacity / 2);
    EXPECT_EQ(value_of(variable), "v");
    EXPECT_SPACE_SOUND();

    std::vector<DynString*> live;
    // capacity + 11 live records cannot be squeezed into capacity slots, so the list doubles.
    for (int32_t i = 0; i <= capacity + 10; ++i) live.push_back(var_with("l"));
    EXPECT_EQ(dstr_storage_info().list_capacity, 2 * capacity);
    EXPECT_SPACE_SOUND();
    for (DynString* s : live) dstr_free(s);
    dstr_free(variable);
}

// --- The low-memory area ------------------------------------------------------------------------

uint16_t low_word(size_t offset) {
    // memcpy reads the word whatever its alignment, in the host's byte order.
    uint16_t word;
    memcpy(&word, LowMemory + LOW_STRING_AREA + offset, 2);
    return word;
}

TEST_F(StringsTest, ThePrintingStringsLiveInLowMemoryWithDescriptors) {
    ASSERT_NE(dstr_print_empty, nullptr);
    EXPECT_EQ(dstr_print_empty->len, 0);
    EXPECT_EQ(value_of(dstr_print_blank), " ");
    for (const DynString* s : {dstr_print_empty, dstr_print_blank}) {
        EXPECT_EQ(s->in_low_memory, 1);
        EXPECT_EQ(s->temp_index, 0);
        // Both printing strings point their data at offset 256 of the area. The empty one has no
        // bytes there.
        EXPECT_EQ(s->data, LowMemory + LOW_STRING_AREA + 256);
        size_t d = size_t(s->low_descriptor_offset);
        EXPECT_EQ(s->low_descriptor, LowMemory + LOW_STRING_AREA + d);
        // A descriptor is two words: the length, then the data's offset within the area.
        EXPECT_EQ(low_word(d), s->len);
        EXPECT_EQ(low_word(d + 2), 256);
    }
    // Descriptors are laid downward from the top of the 65536-byte area, 4 bytes each: the empty
    // one at 65524, the blank one at 65520.
    EXPECT_EQ(dstr_print_empty->low_descriptor_offset, 65524);
    EXPECT_EQ(dstr_print_blank->low_descriptor_offset, 65520);
    // The top 8 bytes, 65528 to 65535, stay zero.
    for (size_t offset = 65528; offset < 65536; offset += 2) EXPECT_EQ(low_word(offset), 0);
}

TEST_F(StringsTest, ALowMemoryStringKeepsItsDescriptorInStep) {
    DynString* s = dstr_new_low(2, 0);
    memcpy(s->data, "AB", 2);
    size_t offset = size_t(s->data - (LowMemory + LOW_STRING_AREA));
    // As the last string of the area it grows from 2 to 5 bytes in place. Its descriptor follows:
    // length 5, the same offset.
    dstr_assign(s, literal("ABCDE")); // the last string of the area grows in place
    EXPECT_EQ(value_of(s), "ABCDE");
    EXPECT_EQ(low_word(size_t(s->low_descriptor_offset)), 5);
    EXPECT_EQ(low_word(size_t(s->low_descriptor_offset) + 2), offset);

    DynString* t = dstr_new_low(3, 1); // a temporary: no descriptor, never taken over
    memcpy(t->data, "xyz", 3);
    EXPECT_EQ(t->low_descriptor, nullptr);
    // A low-memory temporary is not an owned temporary, so assignment cannot take it over.
    EXPECT_FALSE(dstr_is_owned_temp(t));
    DynString* variable = var_with("");
    // The variable gets a copy in the string space (in_low_memory stays 0). The area's other
    // strings, such as the blank, are untouched.
    dstr_assign(variable, t);
    EXPECT_EQ(value_of(variable), "xyz");
    EXPECT_EQ(variable->in_low_memory, 0);
    EXPECT_EQ(value_of(dstr_print_blank), " ");
    EXPECT_SPACE_SOUND();
    dstr_free(variable);
    dstr_free(s);
}

// --- Variable storage, routine scope, locks, index check ----------------------------------------

TEST_F(StringsTest, VariableStorageIsBumpAllocatedAndAligned) {
    uint8_t* a = static_cast<uint8_t*>(var_alloc(3));
    uint8_t* b = static_cast<uint8_t*>(var_alloc(8));
    // 3 bytes round up to 16, so b lands 16 bytes after a, on a 16-byte boundary.
    EXPECT_EQ(b, a + 16);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 16, 0u);
    memset(b, 0xAB, 8); // usable storage

    VarStorageInfo info = var_storage_info();
    // large is 100 bytes more than the block has left, so the next allocation cannot fit in it.
    int32_t large = int32_t(info.end - info.pos) + 100;
    uint8_t* c = static_cast<uint8_t*>(var_alloc(large));
    VarStorageInfo after = var_storage_info();
    EXPECT_EQ(c, after.base);
    // The new block holds the request rounded up to 16, plus twice the old block's size. The
    // allocation starts at its base, and pos lands right after the rounded request.
    EXPECT_EQ(after.block_size, ((large + 15) & ~15) + 2 * info.block_size);
    EXPECT_EQ(after.pos, after.base + ((large + 15) & ~15));
    c[large - 1] = 1;
}

TEST_F(StringsTest, LeavingARoutineRestoresTheStoragePositionAndDescriptorTop) {
    VarScope scope = var_scope_enter();
    // Entering a scope records the current temporary mark, the storage position and the descriptor
    // top.
    EXPECT_EQ(scope.temp_mark, mark);
    var_alloc(64);
    DynString* local = dstr_new_low(1, 0);
    // A permanent low-memory string adds a 4-byte descriptor below the top.
    EXPECT_EQ(dstr_storage_info().low_descriptor_top, scope.low_descriptor_top - 4);
    dstr_free(local);
    var_scope_leave(scope);
    VarStorageInfo info = var_storage_info();
    // Leaving restores the storage position and the descriptor top as entered.
    EXPECT_EQ(info.pos, scope.var_pos);
    EXPECT_EQ(dstr_storage_info().low_descriptor_top, scope.low_descriptor_top);

    // The block changed while the routine ran: back to the start of the new block.
    VarScope outer = var_scope_enter();
    // This allocation cannot fit the current block, so a new block is taken. The entered position
    // belongs to the old block, and leaving goes to the new block's base instead.
    var_alloc(int32_t(info.end - info.pos) + 16);
    var_scope_leave(outer);
    info = var_storage_info();
    EXPECT_EQ(info.pos, info.base);
}

TEST_F(StringsTest, MemoryLocksGetFreshIdsAndAreRecycled) {
    MemLock* a = mem_lock_new();
    MemLock* b = mem_lock_new();
    // Ids start at 1073741824 or above and count up by one per new lock.
    EXPECT_GE(a->id, 1073741824u);
    EXPECT_EQ(b->id, a->id + 1);
    a->kind = MEM_LOCK_OWNS_MEMORY;
    a->memory = malloc(32);
    mem_lock_free(a);
    // Freeing zeroes the id. A second free of the same record finds id 0 and changes nothing.
    EXPECT_EQ(a->id, 0u);
    mem_lock_free(a); // released twice: the second time changes nothing
    MemLock* c = mem_lock_new();
    MemLock* d = mem_lock_new();
    // The freed record is handed out once, before any fresh one.
    EXPECT_EQ(c, a); // the released record comes back first, once
    EXPECT_NE(d, a);
    // A reused record gets the next id in sequence, not its old one, and its memory pointer comes
    // back null.
    EXPECT_EQ(c->id, b->id + 1);
    EXPECT_EQ(c->memory, nullptr);
    for (MemLock* lock : {b, c, d}) mem_lock_free(lock);
}

TEST_F(StringsTest, MemoryLockIdsCountUpAcrossBlocksAndTheFreeList) {
    if (!child_processes_available()) GTEST_SKIP() << NO_CHILD_PROCESSES;
    // The child's 20001 locks and frees leave this process's lock state as it was.
    ChildResult r = run_child([] {
        MemLock* first = mem_lock_new();
        child_check(first->id >= 1073741824u, "ids start above 1,073,741,823");
        MemLock* many[20000];
        // The child's check on the last id expects them to count up by one past a block of 10,000.
        for (MemLock*& lock : many) lock = mem_lock_new(); // past one block of 10,000
        child_check(many[19999]->id == first->id + 20000, "ids count up by one");
        for (MemLock* lock : many) mem_lock_free(lock); // past the free list's 1,000
        // The check expects ids to keep counting after 20000 frees, past a free list of 1,000.
        child_check(mem_lock_new()->id == first->id + 20001, "recycled records get new ids");
    });
    EXPECT_TRUE(r.exited && r.exit_code == 0) << r.err;
}

TEST_F(StringsTest, TheIndexCheckIsUnsigned) {
    struct IndexCase {
        uint32_t index, count, result;
        ErrorCode error;
    };
    const IndexCase cases[] = {
        {0, 52, 0, 0}, {51, 52, 51, 0}, {52, 52, 0, 9}, {uint32_t(-1), 52, 0, 9}, {0, 0, 0, 9},
    };
    for (const IndexCase& c : cases) {
        pending_error.store(0);
        EXPECT_EQ(var_index_check(c.index, c.count), c.result) << c.index;
        EXPECT_EQ(pending_error.load(), c.error) << c.index;
    }
}

// --- A pending error ----------------------------------------------------------------------------

TEST_F(StringsTest, WhileAnErrorIsPendingValueOperationsDoNothing) {
    DynString* variable = var_with("kept");
    DynString* value = temp_with("ignored");
    pending_error.store(5);
    // With an error pending, assignment returns dest unchanged and leaves value on the stack.
    EXPECT_EQ(dstr_assign(variable, value), variable);
    EXPECT_EQ(value_of(variable), "kept");
    EXPECT_TRUE(on_stack(value)); // left for the statement's release
    // Concatenation gives an empty temporary instead of joining the two.
    DynString* joined = dstr_concat(variable, value);
    EXPECT_EQ(joined->len, 0);
    EXPECT_TRUE(on_stack(joined));
    // Both comparisons return 0, so neither equal nor not-equal reads as true.
    EXPECT_EQ(dstr_equal(variable, variable), 0);
    EXPECT_EQ(dstr_not_equal(variable, value), 0);
    // Releasing temporaries still works, so each statement can end cleanly while the error is
    // handled.
    dstr_release_temps(mark, 0); // the statement still winds down
    EXPECT_EQ(dstr_temp_top(), mark);
    pending_error.store(0);
    dstr_free(variable);
}

// --- Failed growth ------------------------------------------------------------------------------

struct GrowthCase {
    const char* name;
    void (*grow)();
    const char* box;
};

// Each case makes one request that cannot be met and gives the message box text it must produce.
const GrowthCase GrowthCases[] = {
    {"a string too long for the space", [] { dstr_new(0xFFFFFFFFu, 1); },
     "box: Critical Error #12 | Out of memory [OK]"},
    {"no room for low-memory data",
     [] {
         StorageInfo info = dstr_storage_info();
         // The request is one byte more than fits between offset 256 and the descriptor top, so no
         // packing can make room.
         dstr_new_low(uint32_t(info.low_descriptor_top - 256 + 1), 1); // even once packed
     },
     "box: Critical Error #13 | Out of memory [OK]"},
    {"descriptors meet low-memory data",
     [] {
         StorageInfo info = dstr_storage_info();
         // The data would end 2 bytes below the descriptor top, but a permanent string needs a
         // 4-byte descriptor there (see the scope test).
         dstr_new_low(uint32_t(info.low_descriptor_top - info.low_used - 2), 0);
     },
     "box: Critical Error #14 | Out of memory [OK]"},
};

TEST_F(StringsTest, GrowthFailuresEndTheProgramWithACriticalError) {
    if (!child_processes_available()) GTEST_SKIP() << NO_CHILD_PROCESSES;
    for (const GrowthCase& c : GrowthCases) {
        SCOPED_TRACE(c.name);
        // Each failure ends the process, so it runs in a child. The scripted message box answers
        // OK without a user.
        ChildResult r = run_child([&] {
            use_scripted_message_box(MESSAGE_BOX_ANSWER_OK);
            c.grow();
            fprintf(stderr, "went on\n");
        });
        EXPECT_TRUE(r.exited);
        EXPECT_EQ(r.exit_code, 1) << r.err;
        EXPECT_NE(r.err.find(c.box), std::string::npos) << r.err;
        // The program must end inside the failing call with exit code 1, never reaching the print
        // after it.
        EXPECT_EQ(r.err.find("went on"), std::string::npos) << r.err;
    }
}

} // namespace
