// Pixel buffers of deleted bitmaps, kept for the next bitmaps of about their
// size.  A program that makes and deletes the same few bitmaps over and over
// (the sprite engine makes two and deletes two per step) then gets buffers
// that are already mapped and in the cache, instead of fresh memory that the
// allocator takes from the system and gives back (blocks of 128 KB and more
// are mapped and unmapped on every call) and that must be cleared again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace nubo::gdi {

// A buffer of exactly n pixels.  *recycled tells whether it came from the
// pool (its contents are then whatever they were) or is new (all 0).
std::vector<uint32_t> TakePixels(std::size_t n, bool* recycled);

// Keeps a buffer for later, or frees it when it is too large to keep or the
// pool is full.
void GivePixels(std::vector<uint32_t>&& px);

// Frees every kept buffer.
void DrainPixels();

// How many buffers are kept and their pixels, for tests.
std::size_t PooledBuffers();
std::size_t PooledPixels();

}  // namespace nubo::gdi
