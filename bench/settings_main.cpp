// bench-settings [--runs N]
//
// Reading the settings file: a registry export of K keys with one value each plus V value
// names under "Remote Servers" (half keys, half values), in regedit's UTF-16LE, parsed by
// RegFile at growing sizes. Beside each parse, decoding the same bytes to text, the least
// any reader must do, as the ratio's base. A reader that grows linearly keeps the per-entry
// time and the ratio level from the smallest size to the largest.
#include "platform/registry/RegFile.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

using namespace quorvel;

namespace {

QByteArray exportOf(int entries)
{
    QString text = QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n"
                                  "[HKEY_CURRENT_USER\\software\\quorvel\\current]\r\n"
                                  "\"Current Database\"=\"/var/lib/practice/PRACTICE.GDB\"\r\n"
                                  "\"Server\"=\"practice-server\"\r\n\r\n");
    const int keys = entries / 2;
    for (int i = 0; i < keys; ++i)
        text += QStringLiteral("[HKEY_CURRENT_USER\\Software\\Vendor %1\\Product %2\\Settings]\r\n"
                               "\"Window Position\"=dword:%3\r\n\r\n")
                    .arg(i % 97)
                    .arg(i)
                    .arg(i, 8, 16, QLatin1Char('0'));
    text += QStringLiteral("[HKEY_CURRENT_USER\\software\\quorvel\\Remote Servers]\r\n");
    for (int i = 0; i < entries - keys; ++i)
        text += QStringLiteral("\"/srv/firebird/archive/PRACTICE-%1.GDB\"=\"\"\r\n").arg(i);
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    return utf16(text);
}

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The thread's own CPU time, which a machine shared with other work does not stretch as it
// stretches the clock on the wall.
template <typename F>
double medianMs(int runs, F&& f)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const double start = threadCpuMs();
        f();
        times.push_back(threadCpuMs() - start);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 5;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, QByteArray(argv[++i]).toInt());

    std::printf("| keys and values | file | parse, CPU (median of %d) | per 1,000 entries | decode only | parse / decode |\n",
                runs);
    std::printf("|---:|---:|---:|---:|---:|---:|\n");
    for (const int entries : {12500, 25000, 50000, 100000, 200000}) {
        const QByteArray bytes = exportOf(entries);
        qsizetype found = 0;
        const double parse = medianMs(runs, [&] {
            const RegFile file = RegFile::parse(bytes, QStringLiteral("bench.reg"));
            const RegKey* remote = file.key(QStringLiteral("software\\quorvel\\Remote Servers"));
            found = remote ? remote->values.size() : 0;
        });
        const double decode = medianMs(runs, [&] {
            QStringDecoder utf16(QStringConverter::Utf16LE);
            const QString text = utf16(bytes);
            found += text.isEmpty() ? 0 : 0;
        });
        if (found != entries - entries / 2) {
            std::fprintf(stderr, "bench-settings: %lld remote values read, %d expected\n", (long long)found,
                         entries - entries / 2);
            return 1;
        }
        // Written by Qt, whose numbers have a point whatever the C library's locale.
        std::printf("| %d | %s MiB | %s ms | %s ms | %s ms | %s |\n", entries,
                    QByteArray::number(double(bytes.size()) / (1024 * 1024), 'f', 1).constData(),
                    QByteArray::number(parse, 'f', 0).constData(),
                    QByteArray::number(parse / (entries / 1000.0), 'f', 2).constData(),
                    QByteArray::number(decode, 'f', 1).constData(), QByteArray::number(parse / decode, 'f', 0).constData());
    }
    return 0;
}
