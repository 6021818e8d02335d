/*
 * Implements the QIODevice over a data buffer. Both constructors open the device unbuffered, and
 * every size query, read and write resolves the buffer through Data(), either from the strong
 * handle or from the weak reference. Writes go through WritableData(), which refuses a frozen
 * buffer, and then copy straight into the buffer's QByteArray through friend access, growing it
 * with zero bytes up to kMaxSize.
 */
#include "TPureDataStream.h"

#include "EPureException.h"

#include <algorithm>
#include <cstring>

TPureDataStream::TPureDataStream(YPureData data, OpenMode mode)
    : fStrongData(std::move(data)) {
    PURE_ASSERT(fStrongData);
    open(mode | QIODevice::Unbuffered);
}

TPureDataStream::TPureDataStream(YPureWeakReference data)
    : fWeakData(std::move(data)) {
    PURE_ASSERT(fWeakData);
    open(QIODevice::ReadWrite | QIODevice::Unbuffered);
}

TPureData* TPureDataStream::Data() const {
    if (fStrongData)
        return fStrongData.get();
    // The buffer owns this stream and outlives every use of it, so the temporary reference can go.
    return dynamic_cast<TPureData*>(fWeakData->StrongReference().get());
}

TPureData& TPureDataStream::WritableData() const {
    TPureData* data = Data();
    PURE_ASSERT(data);
    if (data->IsFrozen())
        throw EPureError(u"Modification frozen %o from access stream.", data);
    return *data;
}

qint64 TPureDataStream::size() const {
    const TPureData* data = Data();
    return data ? data->Size() : 0;
}

bool TPureDataStream::seek(qint64 position) {
    // Example: with size 10, seek(15) moves to 10 and seek(-3) moves to 0, and both return false.
    const qint64 clamped = std::clamp<qint64>(position, 0, size());
    return QIODevice::seek(clamped) && clamped == position;
}

void TPureDataStream::SetSize(qint64 size) {
    WritableData().SetSize(size);
    // Without this step the position could stay past the end of a shrunken buffer.
    if (pos() > size)
        QIODevice::seek(size);
}

qint64 TPureDataStream::readData(char* data, qint64 maxSize) {
    const TPureData* buffer = Data();
    if (!buffer)
        return -1;
    // The lower bound gives 0 when the position is at or past the end, for example after the
    // buffer shrank beneath it; maxSize bounds the copy.
    const qint64 count = std::clamp<qint64>(buffer->Size() - pos(), 0, maxSize);
    if (count > 0)
        std::memcpy(data, buffer->fBytes.constData() + pos(), std::size_t(count));
    return count;
}

qint64 TPureDataStream::writeData(const char* data, qint64 size) {
    TPureData& buffer = WritableData();
    if (size == 0)
        return 0;
    const qint64 position = pos();
    // count is what still fits below kMaxSize. Example: at position kMaxSize - 2, a 5-byte write
    // stores 2 bytes, and at kMaxSize it fails with -1.
    const qint64 count = std::min(size, TPureData::kMaxSize - position);
    if (count <= 0) {
        setErrorString(QStringLiteral("The data buffer cannot grow beyond its maximum size."));
        return -1;
    }
    if (position + count > buffer.Size())
        buffer.fBytes.resize(position + count, '\0');
    std::memcpy(buffer.fBytes.data() + position, data, std::size_t(count));
    return count;
}
