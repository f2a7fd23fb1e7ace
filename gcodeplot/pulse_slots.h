// The point a run has reached, kept current pulse by pulse where a kill
// cannot lose it: a small file of its own beside the resume record,
// mapped into memory (mapped_file.h), so that keeping it is a few stores
// per pulse and no system call, and the system keeps the stores when the
// process dies.
//
// The file holds two slots, written alternately, each with a sequence
// number and a checksum: a process ended in the middle of a store leaves
// the other slot whole, and the newer of the two whole slots is the point.
// A pulse is marked under way before its rising edge is written (one word
// after the slots: the sequence number of the slot the pulse starts from)
// and made right after that write, by the slot of the next point (the
// step is taken at the rising edge): a run killed with its last pulse under
// way may or may not have made that step, and its resumption says so.
//
// The run identity ties the file to one record: a file left from another
// run is not read for this one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "mapped_file.h"
#include "walk_point.h"

struct slot_point {
  walk_point at;           // the next pulse's point
  bool under_way = false;  // the pulse at `at` was begun, its step perhaps made
  bool tool_down = false;

  bool operator==(const slot_point&) const = default;
};

namespace pulse_slot_layout {
enum word : int { sequence, run, move, chord, iteration, flags, check, words };
inline constexpr std::uint64_t x_made_flag = 1, tool_down_flag = 4;
inline constexpr int under_way_word = 2 * words;  // after both slots
inline constexpr std::size_t file_bytes = (2 * words + 1) * sizeof(std::uint64_t);

// A weighted sum of a slot's words, each by an odd constant of its own (the
// products are independent, so it costs a few cycles): a slot torn between
// two points, or between two runs, shows.
inline std::uint64_t checksum(std::uint64_t sequence_number, std::uint64_t run_id,
                              std::uint64_t move_index, std::uint64_t chord_index,
                              std::uint64_t iteration_index, std::uint64_t flag_bits) {
  return sequence_number * 0x9e3779b97f4a7c15U + run_id * 0xbf58476d1ce4e5b9U +
         move_index * 0x94d049bb133111ebU + chord_index * 0xd6e8feb86659fd93U +
         iteration_index * 0xa0761d6478bd642fU + flag_bits * 0xe7037ed1a0b428dbU + 1;
}
}  // namespace pulse_slot_layout

class pulse_slots {
 public:
  pulse_slots() = default;

  // Creates (or empties) the file for a run and stores its first point; an
  // unopened set of slots when the file cannot be mapped.
  static pulse_slots open(const std::string& path, std::uint64_t run_id, const slot_point& first);

  bool is_open() const { return file_.is_open(); }

  // The point reached (its under_way is not stored: see pulse_begins),
  // into the slot after the last one written.
  void store(const slot_point& point) noexcept {
    using namespace pulse_slot_layout;
    if (words_ == nullptr) {
      return;
    }
    ++sequence_;
    volatile std::uint64_t* slot = words_ + (sequence_ & 1U) * words;
    const auto at_chord = static_cast<std::uint64_t>(point.at.chord);
    const auto at_iteration = static_cast<std::uint64_t>(point.at.within.iteration);
    const std::uint64_t bits =
        (point.at.within.x_made ? x_made_flag : 0) | (point.tool_down ? tool_down_flag : 0);
    slot[sequence] = sequence_;
    slot[run] = run_;
    slot[move] = point.at.move;
    slot[chord] = at_chord;
    slot[iteration] = at_iteration;
    slot[flags] = bits;
    slot[check] = checksum(sequence_, run_, point.at.move, at_chord, at_iteration, bits);
  }

  // A pulse from the point last stored is under way: its step may be made
  // from here on, until the next store.
  void pulse_begins() noexcept {
    if (words_ != nullptr) {
      words_[pulse_slot_layout::under_way_word] = sequence_;
    }
  }

 private:
  mapped_file file_;
  volatile std::uint64_t* words_ = nullptr;
  std::uint64_t sequence_ = 0;
  std::uint64_t run_ = 0;
};

// The newest whole slot of this run in the file, or none (no file, another
// run's, or no whole slot).
std::optional<slot_point> read_pulse_slots(const std::string& path, std::uint64_t run_id);
