// Download throughput and memory of a web call against the curl command line. A kelvo-sim
// process serves one generated 256 MiB file over loopback HTTPS; each of five rounds downloads
// it once through TWapiWebCall into a body sink that checks the bytes as they arrive and keeps
// none of them (with a progress callback and the "Wapi" log at Info
// writing to a log file, as in debug mode) and once with curl to /dev/null, alternating. It
// prints the median throughputs, their ratio and the peak resident memory of the web calls.
//
//     cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTANDREL_BENCH=ON
//     cmake --build build/release --target wapi_download_bench kelvo-sim
//     build/release/bench/wapi_download_bench
//
// Peak memory: before each web-call round the bench resets the kernel's high-water mark of
// its own resident set (writing 5 to /proc/self/clear_refs) and reads VmHWM from
// /proc/self/status afterwards, so each figure is that download's own peak, the process's
// fixed part included; the server and curl run in processes of their own and do not count.

#include "KelvoSimContent.h"
#include "TProxyDirectRouting.h"
#include "TPureLog.h"
#include "TPureLogFileWriter.h"
#include "TWapiWebCall.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qint64 kFileSize = qint64(256) << 20;
constexpr int kRounds = 5;
const QString kLicense = u"BENCH-1"_s;
const QString kFileName = u"bench.bin"_s;

[[noreturn]] void Fail(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

double Median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double MiBPerSecond(qint64 bytes, double seconds) {
    return double(bytes) / double(1 << 20) / seconds;
}

// The kernel's peak resident set of this process, in bytes; 0 when unknown.
qint64 PeakResidentBytes() {
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    static const QRegularExpression line(uR"(^VmHWM:\s+(\d+) kB$)"_s, QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toLongLong() * 1024 : 0;
}

// Processor time (user and system) of this process or of its waited-for children, in seconds.
double ProcessorSeconds(int who) {
    rusage usage{};
    ::getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Starts the peak of the resident set anew from the current size.
void ResetPeakResident() {
    QFile clearRefs(u"/proc/self/clear_refs"_s);
    if (!clearRefs.open(QIODevice::WriteOnly) || clearRefs.write("5") != 1)
        Fail(u"Cannot reset the peak resident set through /proc/self/clear_refs"_s);
}

// kelvo-sim serving the one file, stopped with the bench.
class TServer final {
public:
    explicit TServer(const QTemporaryDir& folder) {
        const QString scenario = folder.filePath(u"bench.json"_s);
        QFile file(scenario);
        if (!file.open(QIODevice::WriteOnly))
            Fail(u"Cannot write "_s + scenario);
        file.write(QStringLiteral(R"({"companies": [{
  "company": {"Name": "Bench s.r.o.", "IC": "12345678"},
  "logins": [{"userId": "bench", "password": "bench-only"}],
  "products": [{
    "product": {"Name": "Bench", "Version": "1.0.0.0", "ReleaseDate": "2025-01-01",
                "LicenseNumber": "%1", "SubscriptionEndDate": "2099-12-31", "SubscriptionValid": true},
    "files": [{"name": "%2", "size": %3}]
  }]
}]})")
                       .arg(kLicense, kFileName)
                       .arg(kFileSize)
                       .toUtf8());
        file.close();
        fProcess.setProgram(QStringLiteral(KELVO_SIM_PATH));
        fProcess.setArguments({u"--scenario"_s, scenario, u"--cert-dir"_s, folder.filePath(u"certs"_s)});
        fProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        fProcess.start();
        if (!fProcess.waitForStarted())
            Fail(u"Cannot start kelvo-sim: "_s + fProcess.errorString());
        QString origin;
        for (;;) {
            if (!fProcess.canReadLine() && !fProcess.waitForReadyRead(30000))
                Fail(u"kelvo-sim did not become ready"_s);
            while (fProcess.canReadLine()) {
                const QString line = QString::fromUtf8(fProcess.readLine()).trimmed();
                if (line.startsWith(u"Kelvo simulator: "_s))
                    origin = line.section(u": "_s, 1);
                else if (line.startsWith(u"CA file: "_s))
                    fCaFile = line.section(u": "_s, 1);
                else if (line.startsWith(u"Ready"_s)) {
                    fUrl = origin + u"/files/"_s + kLicense + u'/' + kFileName;
                    return;
                }
            }
        }
    }
    ~TServer() {
        fProcess.terminate();
        if (!fProcess.waitForFinished(5000))
            fProcess.kill();
        fProcess.waitForFinished();
    }

    QString fUrl;
    QString fCaFile;

private:
    QProcess fProcess;
};

struct TRound {
    double seconds = 0;
    double processorSeconds = 0;
    qint64 peakResident = 0;
};

// Compares the bytes with the generated file as they arrive (the first round only) and counts them.
class TCheckingSink final : public TWapiBodySink {
public:
    explicit TCheckingSink(bool verify)
        : fVerify(verify)
        , fSeed(KelvoSimContentSeed(kFileName.toStdString())) {}

    bool Begin(int, const TWapiHeaderLookup&) override { return true; }
    bool Write(QByteArrayView bytes) override {
        if (fVerify) {
            fExpected.resize(bytes.size());
            FillKelvoSimContent(fSeed, std::uint64_t(fReceived), fExpected.data(), std::size_t(bytes.size()));
            if (bytes != QByteArrayView(fExpected))
                fFirstDifference = fFirstDifference.value_or(fReceived);
        }
        fReceived += bytes.size();
        return true;
    }

    qint64 fReceived = 0;
    std::optional<qint64> fFirstDifference;

private:
    const bool fVerify;
    const std::uint64_t fSeed;
    QByteArray fExpected;
};

TRound DownloadWithWebCall(const QString& url, const QString& caFile, bool verify) {
    auto config = PureNew<TWapiConfig>();
    config->SetProxy(PureNew<TProxyConfig>(PureNew<TProxyDirectRouting>(), nullptr));
    TConnectionSettings connection;
    connection.additionalCaFile = caFile;
    config->SetConnection(connection);
    const YWapiRequest request = TWapiRequest::Create(wmGet, url, config, u"Download"_s);
    qint64 reports = 0;
    qint64 received = 0;
    const TWapiCallProgress onProgress = [&](TWapiDataFlow flow, bool&, qint64, qint64 soFar) {
        ++reports;
        if (flow == dfReceiving)
            received = soFar;
    };
    TCheckingSink sink(verify);

    ResetPeakResident();
    const double processorStart = ProcessorSeconds(RUSAGE_SELF);
    const auto start = std::chrono::steady_clock::now();
    const YWapiOutcome outcome = request->NewCall()->Execute(onProgress, &sink);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const TRound round{elapsed.count(), ProcessorSeconds(RUSAGE_SELF) - processorStart, PeakResidentBytes()};

    if (outcome->Type() != otSuccessHttpResponse)
        Fail(u"The web call failed: "_s + outcome->Info());
    if (sink.fReceived != kFileSize || received != kFileSize || reports < 2)
        Fail(u"The web call brought %1 bytes"_s.arg(sink.fReceived));
    if (sink.fFirstDifference)
        Fail(u"The web call's bytes differ from the file at %1"_s.arg(*sink.fFirstDifference));
    return round;
}

TRound DownloadWithCurl(const QString& url, const QString& caFile) {
    const double processorStart = ProcessorSeconds(RUSAGE_CHILDREN);
    QProcess curl;
    curl.start(u"curl"_s, {u"--silent"_s, u"--show-error"_s, u"--fail"_s, u"--http1.1"_s, u"--noproxy"_s,
                           u"*"_s, u"--cacert"_s, caFile, u"-o"_s, u"/dev/null"_s, u"-w"_s,
                           u"%{size_download} %{time_total}"_s, url});
    if (!curl.waitForFinished(600000) || curl.exitStatus() != QProcess::NormalExit || curl.exitCode() != 0)
        Fail(u"curl failed: "_s + QString::fromUtf8(curl.readAllStandardError()));
    const QStringList figures = QString::fromUtf8(curl.readAllStandardOutput()).split(u' ');
    if (figures.size() != 2 || figures[0].toLongLong() != kFileSize)
        Fail(u"curl brought "_s + figures.join(u' '));
    return TRound{figures[1].toDouble(), ProcessorSeconds(RUSAGE_CHILDREN) - processorStart, 0};
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    try {
        QTemporaryDir folder;
        if (!folder.isValid())
            Fail(u"No temporary folder"_s);
        const TServer server(folder);
        WapiLog().SetWriter(PureNew<TPureLogFileWriter>(folder.filePath(u"Tandrel.log"_s), 0));
        WapiLog().SetLevel(llInfo);
        std::printf("Downloading %s (%lld MiB), %d rounds of each, alternating\n", qPrintable(server.fUrl),
                    kFileSize >> 20, kRounds);

        QList<double> wapiSpeeds;
        QList<double> curlSpeeds;
        QList<double> wapiProcessor;
        QList<double> curlProcessor;
        qint64 peakResident = 0;
        for (int round = 1; round <= kRounds; ++round) {
            const TRound wapi = DownloadWithWebCall(server.fUrl, server.fCaFile, round == 1);
            const TRound curl = DownloadWithCurl(server.fUrl, server.fCaFile);
            wapiSpeeds.append(MiBPerSecond(kFileSize, wapi.seconds));
            curlSpeeds.append(MiBPerSecond(kFileSize, curl.seconds));
            wapiProcessor.append(wapi.processorSeconds);
            curlProcessor.append(curl.processorSeconds);
            peakResident = std::max(peakResident, wapi.peakResident);
            std::printf("round %d: web call %7.1f MiB/s, %4.0f ms CPU, peak RSS %6.1f MiB; "
                        "curl %7.1f MiB/s, %4.0f ms CPU\n",
                        round, wapiSpeeds.back(), wapi.processorSeconds * 1000,
                        double(wapi.peakResident) / (1 << 20), curlSpeeds.back(),
                        curl.processorSeconds * 1000);
            std::fflush(stdout);
        }
        WapiLog().SetWriter(nullptr);

        const double wapi = Median(wapiSpeeds);
        const double curl = Median(curlSpeeds);
        const double memoryLimit = 1.25 * double(kFileSize) + double(64 << 20);
        std::printf("median: web call %.1f MiB/s, curl %.1f MiB/s, ratio %.3f (goal >= 0.9: %s)\n", wapi,
                    curl, wapi / curl, wapi / curl >= 0.9 ? "met" : "MISSED");
        // On a busy machine the processes share the cores, and the processor time each client
        // needs weighs more than the time it takes on its own.
        std::printf("median client CPU per download: web call %.0f ms, curl %.0f ms\n",
                    Median(wapiProcessor) * 1000, Median(curlProcessor) * 1000);
        std::printf("peak resident memory of a web-call download: %.1f MiB (goal <= %.1f MiB: %s)\n",
                    double(peakResident) / (1 << 20), memoryLimit / (1 << 20),
                    double(peakResident) <= memoryLimit ? "met" : "MISSED");
        return 0;
    } catch (const std::exception& exception) {
        std::fprintf(stderr, "wapi_download_bench: %s\n", exception.what());
        return 1;
    }
}
