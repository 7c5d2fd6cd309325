/*
 * Gives the Modbus tests a libmodbus client whose blocking calls still let this thread serve the
 * converter. Client owns one libmodbus context, which it closes and frees when it goes. tcp() or
 * rtu() creates the context, and setup() then sets the slave and a 400 ms answer timeout and
 * connects. Only after that do read, write, writeRead and raw make sense. Each of them runs one
 * libmodbus call through whileServing and packs its return code, errno and any registers or answer
 * bytes into a Call.
 */
#pragma once
// libmodbus as the client of the virtual converter. libmodbus blocks, and the
// converter serves in this thread's event loop, so each call runs on a
// thread of its own while the loop turns.
#include <modbus/modbus.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QByteArray>
#include <QMetaObject>

#include <atomic>
#include <cerrno>
#include <optional>
#include <thread>
#include <vector>

namespace ru::test {

// Runs f on a second thread and turns a local event loop until f has finished. The quit is queued,
// so even if f ends between the done check and exec, the posted quit still stops the loop. The
// thread is joined before the optional is read, so it is set by then.
template <typename F>
auto whileServing(F &&f) -> decltype(f())
{
    using R = decltype(f());
    std::optional<R> result;
    QEventLoop loop;
    std::atomic<bool> done{false};
    std::thread t([&] {
        result = f();
        done = true;
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    if (!done)
        loop.exec();
    t.join();
    return *result;
}

// What one libmodbus call gave: its return value and errno.
struct Call {
    int rc = 0;
    int error = 0;
    std::vector<uint16_t> values;
    QByteArray answer; // raw(): the answer's bytes as received
};

struct Client {
    modbus_t *ctx = nullptr;
    ~Client()
    {
        if (ctx) {
            modbus_close(ctx);
            modbus_free(ctx);
        }
    }
    bool tcp(int port, int slave = 1)
    {
        ctx = modbus_new_tcp("127.0.0.1", port);
        return setup(slave);
    }
    bool rtu(const QByteArray &path, int slave = 1)
    {
        ctx = modbus_new_rtu(path.constData(), 115200, 'N', 8, 1);
        return setup(slave);
    }
    bool setup(int slave)
    {
        if (!ctx)
            return false;
        modbus_set_slave(ctx, slave);
        modbus_set_response_timeout(ctx, 0, 400000);
        return whileServing([&] { return modbus_connect(ctx) == 0; });
    }
    Call read(int function, int start, int count)
    {
        return whileServing([&] {
            Call c;
            // Room for at least one register plus eight more, so a zero or short count still hands
            // libmodbus a real buffer. The vector is cut to rc afterwards: rc 3 leaves three
            // values, and an error leaves none.
            c.values.resize(size_t(qMax(count, 1)) + 8);
            // Function 4 reads input registers; any other number reads holding registers.
            c.rc = function == 4 ? modbus_read_input_registers(ctx, start, count, c.values.data())
                                 : modbus_read_registers(ctx, start, count, c.values.data());
            c.error = c.rc < 0 ? errno : 0;
            c.values.resize(c.rc > 0 ? size_t(c.rc) : 0);
            return c;
        });
    }
    Call write(int start, const std::vector<uint16_t> &values)
    {
        return whileServing([&] {
            Call c;
            // A single value goes out as a write-single-register request, and any other count as a
            // write-multiple-registers request.
            c.rc = values.size() == 1 ? modbus_write_register(ctx, start, values[0])
                                      : modbus_write_registers(ctx, start, int(values.size()), values.data());
            c.error = c.rc < 0 ? errno : 0;
            return c;
        });
    }
    Call writeRead(int wstart, const std::vector<uint16_t> &values, int rstart, int rcount)
    {
        return whileServing([&] {
            Call c;
            c.values.resize(size_t(rcount) + 8);
            c.rc = modbus_write_and_read_registers(ctx, wstart, int(values.size()), values.data(), rstart, rcount,
                                                   c.values.data());
            c.error = c.rc < 0 ? errno : 0;
            c.values.resize(c.rc > 0 ? size_t(c.rc) : 0);
            return c;
        });
    }
    // A PDU as given, for requests libmodbus would refuse to build.
    Call raw(const QByteArray &pduWithSlave)
    {
        return whileServing([&] {
            Call c;
            uint8_t rsp[MODBUS_MAX_ADU_LENGTH];
            c.rc = modbus_send_raw_request(ctx, reinterpret_cast<const uint8_t *>(pduWithSlave.constData()),
                                           int(pduWithSlave.size()));
            // The answer is awaited only if the request was sent; rc then becomes the answer's
            // length in bytes, which also sizes answer.
            if (c.rc >= 0)
                c.rc = modbus_receive_confirmation(ctx, rsp);
            c.error = c.rc < 0 ? errno : 0;
            if (c.rc > 0)
                c.answer = QByteArray(reinterpret_cast<const char *>(rsp), c.rc);
            return c;
        });
    }
};

} // namespace ru::test
