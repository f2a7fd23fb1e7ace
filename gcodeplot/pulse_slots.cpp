// Opening and reading the mapped slots of a run's point.
#include "pulse_slots.h"

#include <cstring>

#include "system_files.h"

// Creates the mapped file in which a run keeps its point, and reads it back for a later run.
// Opening empties the file, ties it to the run's identity and stores the first point; reading
// copies both slots and the under-way word, then picks the valid slot with the highest sequence
// number.
pulse_slots pulse_slots::open(const std::string& path, std::uint64_t run_id,
                              const slot_point& first) {
  pulse_slots slots;
  slots.file_ = mapped_file::open(path, pulse_slot_layout::file_bytes);
  if (!slots.file_.is_open()) {
    return slots;
  }
  // A zeroed slot cannot pass for a point: the checksum of all-zero words is 1, while its check
  // word holds 0.
  std::memset(slots.file_.data(), 0, slots.file_.size());
  slots.words_ = reinterpret_cast<volatile std::uint64_t*>(slots.file_.data());
  slots.run_ = run_id;
  slots.store(first);
  return slots;
}

std::optional<slot_point> read_pulse_slots(const std::string& path, std::uint64_t run_id) {
  using namespace pulse_slot_layout;
  const opened_input in = open_input_file(path.c_str(), "rb");
  if (in.file == nullptr) {
    return std::nullopt;
  }
  std::uint64_t slots[2 * words + 1] = {};
  const bool whole = std::fread(slots, 1, sizeof slots, in.file) == sizeof slots;
  std::fclose(in.file);
  if (!whole) {
    return std::nullopt;
  }
  const std::uint64_t* newest = nullptr;
  for (const std::uint64_t* slot : {slots, slots + words}) {
    // Identity and checksum are tested before the sequence number, so a torn slot with a higher
    // number loses to the older whole one.
    if (slot[run] == run_id &&
        slot[check] == checksum(slot[sequence], slot[run], slot[move], slot[chord], slot[iteration],
                                slot[flags]) &&
        (newest == nullptr || slot[sequence] > newest[sequence])) {
      newest = slot;
    }
  }
  if (newest == nullptr) {
    return std::nullopt;
  }
  slot_point point;
  point.at.move = static_cast<std::size_t>(newest[move]);
  point.at.chord = static_cast<std::int64_t>(newest[chord]);
  point.at.within.iteration = static_cast<std::int64_t>(newest[iteration]);
  point.at.within.x_made = (newest[flags] & x_made_flag) != 0;
  // Begun from the newest whole slot, and no newer one made: a newer slot
  // torn by the kill was that pulse's made mark.
  point.under_way = slots[under_way_word] == newest[sequence];
  point.tool_down = (newest[flags] & tool_down_flag) != 0;
  return point;
}
