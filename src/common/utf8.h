#pragma once

#include <QByteArrayView>

#include <cstring>

namespace lumo::protocol {

// Whether `size` bytes are UTF-8, as QByteArrayView::isValidUtf8 says: an ASCII run (most of a
// reply's texts: numbers, dates, codes) is passed eight bytes at a time and only the rest goes
// through Qt's decoder, which costs a call and a step per character.
inline bool isValidUtf8(const char* data, qsizetype size)
{
    constexpr quint64 kHighBits = 0x8080808080808080ull;
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        std::memcpy(&word, data + i, sizeof word);
        if (word & kHighBits)
            break;
    }
    for (; i < size; ++i) {
        if (static_cast<unsigned char>(data[i]) >= 0x80)
            return QByteArrayView(data + i, size - i).isValidUtf8();
    }
    return true;
}

} // namespace lumo::protocol
