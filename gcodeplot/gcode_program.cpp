// The block of a program's moves.
#include "gcode_program.h"

#include <cstdlib>
#include <new>
#include <utility>

// The source is left empty with capacity 0, so its destructor frees null and it can be filled
// again.
gcode_moves::gcode_moves(gcode_moves&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

gcode_moves& gcode_moves::operator=(gcode_moves&& other) noexcept {
  if (this != &other) {
    std::free(data_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

gcode_moves::~gcode_moves() { std::free(data_); }

// Callers keep capacity at or above size_. Zero is freed by hand because realloc with a size of 0
// is not portable. If realloc fails, the old block is still owned and intact.
void gcode_moves::resize_block(std::size_t capacity) {
  if (capacity == 0) {
    std::free(data_);
    data_ = nullptr;
  } else {
    void* block = std::realloc(data_, capacity * sizeof(gcode_move));
    if (block == nullptr) {
      throw std::bad_alloc();
    }
    data_ = static_cast<gcode_move*>(block);
  }
  capacity_ = capacity;
}

void gcode_moves::push_back(const gcode_move& move) {
  // Capacity runs 0, 64, 128, 256, so appending stays cheap on average.
  if (size_ == capacity_) {
    resize_block(capacity_ < 64 ? 64 : capacity_ * 2);
  }
  data_[size_++] = move;
}

void gcode_moves::shrink_to_fit() {
  if (capacity_ != size_) {
    resize_block(size_);
  }
}
