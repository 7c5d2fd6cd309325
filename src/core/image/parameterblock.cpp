/*
 * Turns a ParameterBlock into its 376 bytes and back. Writer and Reader are visitors that
 * forEachParameterField calls once per field in record order; each moves `at` forward by the
 * field's size, bytes one by one and 16- and 32-bit values little-endian, so the offset a field
 * lands at depends only on that order. The buffer must hold at least kParameterBlockSize bytes.
 */
#include "core/image/parameterblock.h"

#include <QtEndian>

namespace ru {

namespace {

// Field names are ignored; only type and order decide the bytes, for example a quint16 Eth_Port_1
// of 502 gives F6 01 at offset 52.
struct Writer {
    uchar *p;
    int at = 0;

    template <typename T>
    void put(T v)
    {
        qToLittleEndian<T>(v, p + at);
        at += int(sizeof(T));
    }
    void operator()(const char *, quint8 v) { p[at++] = v; }
    void operator()(const char *, quint16 v) { put(v); }
    void operator()(const char *, quint32 v) { put(v); }
    template <size_t N>
    void operator()(const char *, const std::array<quint8, N> &v)
    {
        for (quint8 b : v)
            p[at++] = b;
    }
    template <size_t N>
    void operator()(const char *, const std::array<quint32, N> &v)
    {
        for (quint32 w : v)
            put(w);
    }
};

// Mirror of Writer: the same types in the same order read back what Writer wrote, so
// readParameterBlock(writeParameterBlock(b)) equals b.
struct Reader {
    const uchar *p;
    int at = 0;

    template <typename T>
    void get(T &v)
    {
        v = qFromLittleEndian<T>(p + at);
        at += int(sizeof(T));
    }
    void operator()(const char *, quint8 &v) { v = p[at++]; }
    void operator()(const char *, quint16 &v) { get(v); }
    void operator()(const char *, quint32 &v) { get(v); }
    template <size_t N>
    void operator()(const char *, std::array<quint8, N> &v)
    {
        for (quint8 &b : v)
            b = p[at++];
    }
    template <size_t N>
    void operator()(const char *, std::array<quint32, N> &v)
    {
        for (quint32 &w : v)
            get(w);
    }
};

} // namespace

void writeParameterBlock(const ParameterBlock &b, uchar *out)
{
    Writer w{out};
    forEachParameterField(b, w);
    // Catches a field added to the struct but not to forEachParameterField, or the reverse, in
    // debug builds.
    Q_ASSERT(w.at == kParameterBlockSize);
}

ParameterBlock readParameterBlock(const uchar *in)
{
    ParameterBlock b;
    Reader r{in};
    forEachParameterField(b, r);
    Q_ASSERT(r.at == kParameterBlockSize);
    return b;
}

} // namespace ru
