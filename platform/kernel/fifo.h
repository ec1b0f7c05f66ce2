// A first-in, first-out list of small values for the kernel's tables of free
// slots.  Unlike std::deque it allocates nothing until its first push, so a
// table can be made when memory has run out, and only a push can fail.
#pragma once

#include <cstddef>
#include <vector>

namespace nubo {

template <class T>
class Fifo {
public:
    bool empty() const { return head_ == items_.size(); }
    std::size_t size() const { return items_.size() - head_; }
    T front() const { return items_[head_]; }
    void pop_front() {
        if (++head_ == items_.size()) {
            items_.clear();
            head_ = 0;
        }
    }
    // May throw std::bad_alloc, leaving the list as it was.
    void push_back(T v) {
        if (head_ > 0 && items_.size() == items_.capacity()) {
            // Reuse the room before the head rather than grow.
            items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(head_));
            head_ = 0;
        }
        items_.push_back(v);
    }

private:
    std::vector<T> items_;
    std::size_t head_ = 0;
};

}  // namespace nubo
