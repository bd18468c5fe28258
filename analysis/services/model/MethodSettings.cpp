#include "analysis/services/model/MethodSettings.h"

#include "core/Errors.h"
#include "core/NumberText.h"

#include <charconv>
#include <utility>

namespace methods {

namespace {

std::string TextOf(int value) {
    return std::to_string(value);
}

std::string TextOf(double value) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value); // shortest form that reads back exactly
    return std::string(buf, r.ptr);
}

// The conversions the dialog and the ".ngs" file have always used; their
// message names the text.
void Convert(const std::string& text, std::optional<int>& value) {
    value = core::StrToInt(text);
}

void Convert(const std::string& text, std::optional<double>& value) {
    value = static_cast<double>(core::StrToFloat(text));
}

} // namespace

// An empty text gets its message when its number is asked for: working it
// out raises and catches an exception, and the first one a process raises
// is slow; every method setting begins empty at the program's start.
template <class T> NumberSetting<T>::NumberSetting() = default;

template <class T> NumberSetting<T>::NumberSetting(T value) : text_(TextOf(value)), value_(value) {}

template <class T> NumberSetting<T> NumberSetting<T>::FromText(std::string text) {
    NumberSetting s;
    s.text_ = std::move(text);
    try {
        Convert(s.text_, s.value_);
    } catch (const core::ConversionError& e) {
        s.value_.reset();
        s.error_ = e.what();
    }
    return s;
}

template <class T> T NumberSetting<T>::Value() const {
    if (value_) return *value_;
    if (error_.empty()) {
        std::optional<T> v;
        Convert(text_, v); // raises the conversion's own message for this text
    }
    throw core::ConversionError(error_);
}

template class NumberSetting<int>;
template class NumberSetting<double>;

} // namespace methods
