/*
 * Collects pieces in buffer_ and moves them to text_ when the next one would not fit, so the whole
 * text is text_ followed by the first pos_ characters of buffer_.
 */
#include "StrAppender.h"

#include <cstring>

namespace sba {

void TStrAppender::Append(const std::string& s) {
    const size_t len = s.size();
    // From pos_ 31999 the separator leads to 32000, and the test below then flushes even for an
    // empty piece.
    if (useSep_ && (pos_ > 0 || !text_.empty())) buffer_[static_cast<size_t>(pos_++)] = sep_;
    if (static_cast<size_t>(pos_) + len > static_cast<size_t>(FlushLimit)) {
        text_.append(buffer_.data(), static_cast<size_t>(pos_));
        pos_ = 0;
        if (len > static_cast<size_t>(FlushLimit)) {
            text_ += s;
            return;
        }
    }
    std::memcpy(buffer_.data() + pos_, s.data(), len);
    pos_ += static_cast<int32_t>(len);
}

void TStrAppender::AppendPair(const std::string& a, const std::string& b) {
    Append(a);
    Append(b);
}

std::string TStrAppender::GetText() const {
    std::string r;
    r.reserve(text_.size() + static_cast<size_t>(pos_));
    r = text_;
    r.append(buffer_.data(), static_cast<size_t>(pos_));
    return r;
}

}  // namespace sba
