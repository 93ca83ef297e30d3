/*
 * Hands composed frames from the composing side to the drawing side through 64 slots without a
 * lock. The composing side reclaims released slots, checks ring_full, prepares the slot after
 * newest with ring_take_slot and publishes it. The drawing side takes the newest frame and reports
 * it drawn, both marking older pending slots releasable. first_pending through newest is the run
 * of slots that own a buffer.
 */
#include "display/frame_ring.h"

#include "runtime/exits.h"

#include <cstdlib>
#include <utility>

FrameRing frame_ring;

namespace {

constexpr int32_t FRAME_FAULT_EXIT_CODE = 9090;

std::atomic<FramePublishedHandler> published_handler{nullptr}; // set by the front end

// row_marks points into the cells' buffer, so it is cleared, not freed.
void free_frame(DisplayFrame& frame) {
    free(frame.pixels);
    frame.pixels = nullptr;
    free(frame.cells);
    frame.cells = nullptr;
    frame.row_marks = nullptr;
}

bool owns_buffer(const DisplayFrame& frame) {
    return frame.pixels != nullptr || frame.cells != nullptr;
}

// True when `slot` is `newest` or one of the three slots before it.
bool among_four_newest(int32_t slot, int32_t newest) {
    // Steps back wrapping 1 to 64: newest 2 covers slots 2, 1, 64 and 63.
    for (int32_t i = 0; i < 4; ++i, newest = newest == 1 ? FRAME_SLOTS : newest - 1)
        if (slot == newest) return true;
    return false;
}

} // namespace

int32_t ring_next_slot(int32_t slot) {
    return slot >= FRAME_SLOTS ? 1 : slot + 1;
}

void ring_reclaim() {
    int32_t first = frame_ring.first_pending.load();
    int32_t newest = frame_ring.newest.load();
    if (first == 0) return;
    // Stops at the first unreleased slot; since newest is among the four newest, the walk never
    // passes it.
    while (!among_four_newest(first, newest) &&
           frame_ring.slots[first].releasable.load(std::memory_order_acquire)) {
        free_frame(frame_ring.slots[first]);
        first = ring_next_slot(first);
        frame_ring.first_pending.store(first);
    }
}

bool ring_full() {
    int32_t first = frame_ring.first_pending.load();
    // A first_pending of 1 counts as 65, so newest 64 before it is full; when empty, 0 + 1 never
    // equals 0.
    if (first == 1) first = FRAME_SLOTS + 1;
    return frame_ring.newest.load() + 1 == first;
}

int32_t ring_take_slot(int32_t width, int32_t height, bool cells, int32_t* taken_from) {
    *taken_from = 0;
    int32_t newest = frame_ring.newest.load();
    int32_t k = ring_next_slot(newest);
    DisplayFrame& frame = frame_ring.slots[k];
    if (owns_buffer(frame)) rt_exit_process(FRAME_FAULT_EXIT_CODE);
    frame.width = width;
    frame.height = height;
    frame.size = width * height * (cells ? 2 : 4);
    // Cleared before publishing, since a reused slot still carries its former marks.
    frame.releasable.store(0);
    frame.drawn.store(0);
    int32_t first = frame_ring.first_pending.load();
    DisplayFrame* oldest = first != 0 ? &frame_ring.slots[first] : nullptr;
    // Reuse needs a released oldest slot other than the newest, of the same kind, size and height,
    // which together fix the width.
    if (oldest != nullptr && first != newest && oldest->size == frame.size &&
        oldest->height == height &&
        (cells ? oldest->cells != nullptr : oldest->pixels != nullptr) &&
        oldest->releasable.load(std::memory_order_acquire)) {
        // Slot k had no buffer, so the swap leaves the oldest slot owning none and first_pending
        // moves past it.
        std::swap(frame.pixels, oldest->pixels);
        std::swap(frame.cells, oldest->cells);
        oldest->row_marks = nullptr;
        frame_ring.first_pending.store(ring_next_slot(first));
        *taken_from = first;
    } else if (cells) {
        // height extra bytes hold the rows' marks after the cells.
        frame.cells = static_cast<uint8_t*>(malloc(size_t(frame.size) + size_t(height)));
    } else {
        frame.pixels = static_cast<uint32_t*>(malloc(size_t(frame.size)));
    }
    frame.row_marks = frame.cells != nullptr ? frame.cells + frame.size : nullptr;
    return owns_buffer(frame) ? k : 0;
}

void ring_publish(int32_t k) {
    // newest is stored first, so a drawing side that sees first_pending set also sees newest set.
    frame_ring.newest.store(k);
    if (frame_ring.first_pending.load() == 0) frame_ring.first_pending.store(k);
    if (FramePublishedHandler handler = published_handler.load()) handler();
}

void ring_set_published_handler(FramePublishedHandler handler) {
    published_handler.store(handler);
}

void ring_release_older(int32_t newest) {
    int32_t slot = frame_ring.first_pending.load();
    for (int32_t i = 0; slot != 0 && slot != newest && i < FRAME_SLOTS; ++i) {
        // This release store pairs with the acquire loads in ring_reclaim and ring_take_slot.
        frame_ring.slots[slot].releasable.store(1, std::memory_order_release);
        slot = ring_next_slot(slot);
    }
}

DisplayFrame* ring_take_newest(int32_t* slot) {
    if (slot != nullptr) *slot = 0;
    if (frame_ring.first_pending.load() == 0) return nullptr;
    int32_t newest = frame_ring.newest.load();
    ring_release_older(newest);
    if (slot != nullptr) *slot = newest;
    return &frame_ring.slots[newest];
}

void ring_frame_drawn(DisplayFrame& frame) {
    frame.drawn.store(1, std::memory_order_release);
    // newest is read again: frames may have been published since this one was taken.
    ring_release_older(frame_ring.newest.load(std::memory_order_acquire));
}

const char* ring_fault() {
    int32_t first = frame_ring.first_pending.load();
    int32_t newest = frame_ring.newest.load();
    if ((first == 0) != (newest == 0)) return "first_pending and newest disagree on emptiness";
    bool owning = false;
    // owning turns on at first_pending and off after newest; slot 1 starts the walk when the ring
    // is empty.
    for (int32_t i = 0, slot = first == 0 ? 1 : first; i < FRAME_SLOTS; ++i) {
        if (slot == first) owning = first != 0;
        const DisplayFrame& frame = frame_ring.slots[slot];
        if (owning != owns_buffer(frame))
            return owning ? "a pending slot owns no buffer"
                          : "a slot outside the pending run owns a buffer";
        if (frame.pixels != nullptr && frame.cells != nullptr) return "a slot owns two buffers";
        if (owning && frame.size != frame.width * frame.height * (frame.cells ? 2 : 4))
            return "a frame's size is wrong";
        if (slot == newest) owning = false;
        slot = ring_next_slot(slot);
    }
    if (owns_buffer(frame_ring.slots[0])) return "slot 0 owns a buffer";
    return nullptr;
}
