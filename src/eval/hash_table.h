// A small per-thread hash table: Size entries (a power of two), entry i
// holding keys whose low bits equal i.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <type_traits>

#include "board/types.h"

template <typename Entry, int Size>
class SimpleHash {
  static_assert((Size & (Size - 1)) == 0, "Size must be a power of two");

 public:
  SimpleHash() = default;
  SimpleHash(const SimpleHash&) = delete;
  SimpleHash& operator=(const SimpleHash&) = delete;
  virtual ~SimpleHash() = default;

  // Zero-filled on first call; running out of memory here ends the program.
  // calloc hands back untouched zero pages, so that a search that starts
  // with many new threads does not spend its first milliseconds clearing
  // their tables; all-zero bytes are a valid empty entry.
  void allocateEntries() {
    static_assert(std::is_trivially_default_constructible_v<Entry> &&
                      std::is_trivially_destructible_v<Entry>,
                  "entries are raw zeroed memory");
    if (entries) return;
    entries.reset(static_cast<Entry*>(std::calloc(Size, sizeof(Entry))));
    if (!entries) {
      std::fprintf(stderr, "Failed to allocate %zu bytes for hash table.\n", Size * sizeof(Entry));
      std::exit(1);
    }
    // Key 0 (no pawns; bare kings) maps to slot 0 and would match the
    // zero-filled entry without ever filling it. No key with low bits 0
    // equals 1.
    entries[0].key = 1;
  }
  Entry* slot(Key key) const { return &entries[key & (Size - 1)]; }

 protected:
  struct Release {
    void operator()(Entry* p) const { std::free(p); }
  };
  std::unique_ptr<Entry[], Release> entries;
};
