#pragma once

#include "TPureData.h"
#include "TPureWeakReference.h"

#include <QIODevice>

// A random-access device over a data buffer, for the consumers that speak QIODevice. Reads copy
// from the position to the end of the buffer; writes go to the position and grow the buffer (never
// beyond its MaxSize); seeking is clamped to 0 ... size. The device is unbuffered, so that it always
// sees the buffer's current bytes. Writing to a frozen buffer raises EPureError.
class TPureDataStream final : public QIODevice {
public:
    // Keeps the buffer alive for the life of the stream.
    TPureDataStream(YPureData data, OpenMode mode);
    // Follows the buffer without keeping it alive (the buffer's own stream).
    explicit TPureDataStream(YPureWeakReference data);

    [[nodiscard]] bool isSequential() const override { return false; }
    [[nodiscard]] qint64 size() const override;
    // Clamps the position to 0 ... size; true when the requested position was reached.
    bool seek(qint64 position) override;
    // Changes the buffer's size; a position beyond the new end moves back to it.
    void SetSize(qint64 size);

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    // Null once a weakly held buffer is gone.
    [[nodiscard]] TPureData* Data() const;
    [[nodiscard]] TPureData& WritableData() const;

    YPureData fStrongData;
    YPureWeakReference fWeakData;
};
