// How long the wizard's main thread can be kept from its event loop while a product downloads:
// the real window and flow, signed in to an in-process kelvo-sim over loopback HTTPS, download a
// product of one 256 MiB file (or MIB from the first argument). A precise 1 ms timer on the main
// thread records the longest gap between its ticks from the moment the download page is
// presented until the install-or-save page follows (goal: under 50 ms).
//   wizard_stall_bench [MIB] [ROUNDS]
// Run it on a display (a virtual one: xvfb-run); bench/wizard_bench.sh does.

#include "KapiStaging.h"
#include "TKelvoScenario.h"
#include "TKelvoSimulator.h"
#include "TTandrel.h"
#include "TWizardCoordinator.h"
#include "TWizardDownloadProductFrame.h"
#include "TWizardForm.h"
#include "TWizardInstallOrSaveFrame.h"
#include "TWizardKapiLoginFrame.h"
#include "TWizardSelectProductFrame.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace {

// Checks the condition before it looks at the clock, so a condition that already holds returns at
// once. Otherwise it keeps processing events, for at most 10 ms on each pass, until the condition
// holds or timeoutMs is exceeded.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

template <class Page>
Page* WaitForPage(TWizardForm& form, int timeoutMs = 60000) {
    // The result of WaitFor is ignored, because the presented frame is checked again below: a
    // timeout comes back as nullptr, and callers test for that.
    WaitFor([&] { return qobject_cast<Page*>(form.PresentedFrame()) != nullptr; }, timeoutMs);
    return qobject_cast<Page*>(form.PresentedFrame());
}

// The gaps between the ticks of a 1 ms timer on the main thread.
class TStallProbe {
public:
    TStallProbe() {
        fTimer.setTimerType(Qt::PreciseTimer);
        fTimer.setInterval(1);
        // The timer is also the context object, so the connection ends when the timer is destroyed
        // together with the probe.
        QObject::connect(&fTimer, &QTimer::timeout, &fTimer, [this] {
            const qint64 now = fClock.nsecsElapsed();
            fGapsNs.push_back(now - fLastNs);
            fLastNs = now;
        });
    }
    void Start() {
        fClock.start();
        // The clock restarts at zero here, so the first recorded gap runs from Start to the first
        // tick. Gaps from earlier runs are never cleared, which is why each round creates a probe
        // of its own.
        fLastNs = 0;
        fTimer.start();
    }
    void Stop() { fTimer.stop(); }
    [[nodiscard]] double LongestMs() const {
        return fGapsNs.empty() ? 0 : double(*std::max_element(fGapsNs.begin(), fGapsNs.end())) / 1e6;
    }
    [[nodiscard]] double PercentileMs(double fraction) const {
        if (fGapsNs.empty())
            return 0;
        std::vector<qint64> sorted = fGapsNs;
        std::sort(sorted.begin(), sorted.end());
        // Takes the element at index floor(fraction × (n − 1)). For example, with 1001 gaps and
        // 0.99 it takes index 990, the 991st smallest gap.
        return double(sorted[std::size_t(fraction * double(sorted.size() - 1))]) / 1e6;
    }
    [[nodiscard]] std::size_t Over(double ms) const {
        // Only gaps strictly longer than ms are counted.
        return std::size_t(
            std::count_if(fGapsNs.begin(), fGapsNs.end(), [ms](qint64 gap) { return gap > ms * 1e6; }));
    }

private:
    QTimer fTimer;
    QElapsedTimer fClock;
    qint64 fLastNs = 0;
    std::vector<qint64> fGapsNs;
};

struct TRound {
    double seconds = 0;
    double longestMs = 0;
    double p99Ms = 0;
    std::size_t over16 = 0;
};

// Drives the wizard through sign-in and product selection, then times the download. round is
// filled in only if the download page appeared, and the result says whether the install-or-save
// page followed within 600 s.
bool RunRound(const TConnectionSettings& connection, const QString& user, const QString& password,
              TRound& round) {
    TWizardForm form([&connection](TWizardForm& window) -> YWizardCoordinator {
        return PureNew<TWizardCoordinator>(&window, connection, false, bcRelease);
    });
    form.show();
    auto* login = WaitForPage<TWizardKapiLoginFrame>(form);
    if (!login)
        return false;
    login->findChild<QLineEdit*>(u"UserIdEdit"_s)->setText(user);
    login->findChild<QLineEdit*>(u"PasswordEdit"_s)->setText(password);
    login->findChild<QCheckBox*>(u"SaveAuthorizationCheckBox"_s)->setChecked(false);
    QPushButton* next = form.findChild<QPushButton*>(u"NextButton"_s);
    next->click();
    auto* products = WaitForPage<TWizardSelectProductFrame>(form);
    if (!products)
        return false;
    products->findChild<QListWidget*>(u"ProductsView"_s)->setCurrentRow(0);

    // The probe is created here but started only once the download page is presented, so the
    // switch to that page is not part of the measured gaps.
    TStallProbe probe;
    QElapsedTimer clock;
    next->click();
    if (!WaitForPage<TWizardDownloadProductFrame>(form))
        return false;
    clock.start();
    probe.Start();
    const bool done = WaitForPage<TWizardInstallOrSaveFrame>(form, 600000) != nullptr;
    probe.Stop();
    round = {double(clock.nsecsElapsed()) / 1e9, probe.LongestMs(), probe.PercentileMs(0.99), probe.Over(16)};
    form.close();
    return done;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const qint64 mib = argc > 1 ? QByteArray(argv[1]).toLongLong() : 256;
    // toLongLong and toInt give 0 for text that is not a number.
    const int rounds = argc > 2 ? QByteArray(argv[2]).toInt() : 3;
    QTemporaryDir folder;
    // The data and temporary folders are redirected into the throwaway folder before the simulator
    // and the wizard start, so what a round writes there is removed along with that folder.
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder.filePath(u"data"_s)));
    qputenv("TMPDIR", QFile::encodeName(folder.filePath(u"tmp"_s)));
    QDir().mkpath(folder.filePath(u"tmp"_s));
    // With the proxy variables removed, the loopback connection to the simulator goes direct.
    for (const char* name :
         {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(name);

    const std::string scenario = R"({
      "companies": [{
        "company": {"Name": "Měření s.r.o.", "IC": "12345678"},
        "logins": [{"userId": "bench", "password": "Bench-Heslo-256"}],
        "products": [{
          "product": {"Name": "Velký program", "Version": "1.0.0.0", "ReleaseDate": "2025-01-01",
                      "LicenseNumber": "BIG", "SubscriptionEndDate": "2030-12-31", "SubscriptionValid": true},
          "files": [{"name": "data.bin", "size": )" +
                                 std::to_string(mib * 1024 * 1024) + R"(}]
        }]
      }]
    })";
    TKelvoSimulator simulator(TKelvoScenario::FromText(scenario), folder.filePath(u"certs"_s).toStdString());
    simulator.SetLogSink({});
    simulator.Start();
    TConnectionSettings connection;
    connection.startUrl = QString::fromStdString(simulator.StartSessionUrl(TKelvoSimEdition::CZ));
    connection.additionalCaFile = QString::fromStdString(simulator.CaFilePath().string());

    std::printf("%lld MiB over loopback HTTPS in the wizard's window, %d rounds:\n", mib, rounds);
    std::vector<double> longest;
    for (int index = 1; index <= rounds; ++index) {
        TRound round;
        if (!RunRound(connection, u"bench"_s, u"Bench-Heslo-256"_s, round)) {
            std::fprintf(stderr, "round %d: the flow did not reach the install-or-save page\n", index);
            return 1;
        }
        // Clears the staging folders after each round, so the next round does not start with the
        // previous round's files.
        RemoveAllStagingFolders();
        longest.push_back(round.longestMs);
        // Throughput is shown in decimal megabytes: 268,435,456 bytes in 2 s gives about 134 MB/s,
        // not 128.
        std::printf("  round %d: %.2f s (%.0f MB/s), longest stall %.1f ms, 99th percentile gap %.2f ms, "
                    "gaps over 16 ms: %zu\n",
                    index, round.seconds, double(mib * 1024 * 1024) / round.seconds / 1e6, round.longestMs,
                    round.p99Ms, round.over16);
    }
    std::printf("longest stall of all rounds: %.1f ms (goal: under 50 ms)\n",
                *std::max_element(longest.begin(), longest.end()));
    return 0;
}
