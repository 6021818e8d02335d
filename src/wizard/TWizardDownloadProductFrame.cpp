/*
 * Runs the download page in two server steps. Presented asks the session to prepare the product's
 * download. PrepareDone then downloads the returned links, updating a label, a per-mille bar and
 * the taskbar progress as data arrives. DownloadDone passes the files from WithInstallTxiFile and
 * the start file name to the coordinator's callback. fCurrentTask always holds the running call,
 * so Canceled and the destructor can stop it. Every server callback checks a QPointer, so answers
 * that arrive after the page is deleted are dropped.
 */
#include "TWizardDownloadProductFrame.h"

#include "DownloadAmounts.h"
#include "PureAssert.h"
#include "TSpinner.h"
#include "TTandrel.h"
#include "TandrelInstallation.h"
#include "WizardControls.h"
#include "WizardTexts.h"

#include <algorithm>

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QResizeEvent>

namespace {

// The progress label keeps its distance from the page's right edge when the window stretches
// the page.
constexpr int ProgressLabelRightMargin = TWizardFrame::DesignWidth - (362 + 149);

} // namespace

// Every control starts hidden; the spinner already turns but is shown only in Presented. The
// taskbar progress takes the bar's range, so one position value (0 to 1000) can drive both.
TWizardDownloadProductFrame::TWizardDownloadProductFrame(YKapiProduct product,
                                                         YKapiAuthorization authorization,
                                                         YKapiSession session, TProductDownloadDone done,
                                                         TProductDownloadFailed failed, QWidget* parent)
    : TWizardFrame(DownloadTitle, DownloadSubTitle, fpTransient, {}, {}, parent)
    , fProduct(std::move(product))
    , fAuthorization(std::move(authorization))
    , fSession(std::move(session))
    , fOnDone(std::move(done))
    , fOnFailed(std::move(failed))
    , fSpinnerImage(new TSpinner(this))
    , fFileNameLabel(new QLabel(DownloadFileNameCaption, this))
    , fProgressLabel(new QLabel(this))
    , fProgressBar(new QProgressBar(this)) {
    PURE_ASSERT(fProduct && fAuthorization && fSession);

    Place(fSpinnerImage, u"SpinnerImage", {269, 164});
    fSpinnerImage->hide();
    fSpinnerImage->Start();

    Place(fFileNameLabel, u"FileNameLabel", {58, 160});
    fFileNameLabel->adjustSize();
    fFileNameLabel->hide();

    Place(fProgressLabel, u"ProgressLabel", {362, 160, 149, 15});
    fProgressLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    fProgressLabel->hide();

    Place(fProgressBar, u"ProgressBar", {58, 176, 453, 17});
    fProgressBar->setRange(0, ProgressMax);
    fProgressBar->setValue(0);
    fProgressBar->setTextVisible(false);
    fProgressBar->hide();

    fTaskbarProgress = PureNew<TTaskbarProgress>(TTandrel::DesktopFileName());
    fTaskbarProgress->SetMin(fProgressBar->minimum());
    fTaskbarProgress->SetMax(fProgressBar->maximum());
}

// A page destroyed during its calls (the window closing) stops them as well. The taskbar
// progress hides itself with its last reference.
TWizardDownloadProductFrame::~TWizardDownloadProductFrame() {
    if (fCurrentTask)
        fCurrentTask->Cancel();
}

// The QPointer becomes null when the page is destroyed, so a callback that arrives after the page
// is deleted does nothing.
template <class... Args>
std::function<void(Args...)>
TWizardDownloadProductFrame::Guarded(void (TWizardDownloadProductFrame::*member)(Args...)) {
    return [self = QPointer<TWizardDownloadProductFrame>(this), member](Args... args) {
        if (self)
            ((*self).*member)(args...);
    };
}

// While the server prepares, the size of the download is unknown, so the taskbar shows
// indeterminate progress.
void TWizardDownloadProductFrame::Presented() {
    fSpinnerImage->show();
    fTaskbarProgress->Show(psIndeterminate);
    fCurrentTask = fSession->PrepareProductDownload(fProduct->LicenseNumber(), fAuthorization,
                                                    Guarded(&TWizardDownloadProductFrame::PrepareDone),
                                                    Guarded(&TWizardDownloadProductFrame::DownloadFailed));
}

// Does nothing once DownloadDone or DownloadFailed has cleared the task.
void TWizardDownloadProductFrame::Canceled() {
    if (fCurrentTask)
        fCurrentTask->Cancel();
}

// The TXI content and the start file name are kept until DownloadDone needs them. Replacing
// fCurrentTask makes Canceled reach the download instead of the finished preparation.
void TWizardDownloadProductFrame::PrepareDone(const YKapiFileLinkList& links,
                                              const YPureData& installTxiContent,
                                              const QString& installStartFileName) {
    fSpinnerImage->Stop();
    fSpinnerImage->hide();
    fInstallTxiContent = installTxiContent;
    fInstallStartFileName = installStartFileName;
    // The name of the file in transfer is not shown: the label names the whole step.
    fCurrentTask = fSession->DownloadFiles(
        links, false,
        [self = QPointer<TWizardDownloadProductFrame>(this)](const QString&, qint64 total, qint64 received) {
            // This callback has its own guard because its first argument, the file name, is
            // dropped. Guarded only wraps members with the same parameters.
            if (self)
                self->DownloadProgress(total, received);
        },
        Guarded(&TWizardDownloadProductFrame::DownloadDone),
        Guarded(&TWizardDownloadProductFrame::DownloadFailed));
    fFileNameLabel->show();
    fProgressLabel->show();
    fProgressBar->show();
    fTaskbarProgress->Show(psDeterminate);
}

void TWizardDownloadProductFrame::DownloadProgress(qint64 total, qint64 received) {
    fProgressLabel->setText(DownloadProgressText(total, received));
    // Without a total the amount alone tells how far it got; the bar waits.
    if (total <= 0)
        return;
    // The multiplication comes before the division, in qint64. For example, 500,000 of 2,000,000
    // bytes gives 500,000 × 1000 / 2,000,000 = 250. The clamp keeps a received amount above the
    // total at 1000.
    const int position = int(std::clamp<qint64>(received * ProgressMax / total, 0, ProgressMax));
    fProgressBar->setValue(position);
    fTaskbarProgress->SetPosition(position);
}

void TWizardDownloadProductFrame::DownloadDone(const YKapiFileList& files) {
    // The task is cleared before the callback. The callback may navigate away and delete the page,
    // and a finished call must not be cancelled.
    fCurrentTask = nullptr;
    const YKapiFileList installationFiles = WithInstallTxiFile(files, fInstallTxiContent);
    PURE_ASSERT(!fInstallStartFileName.isEmpty());
    if (fOnDone)
        fOnDone(installationFiles, fInstallStartFileName);
}

// The task is cleared first, for the same reason as in DownloadDone; the error goes to the
// callback as it came.
void TWizardDownloadProductFrame::DownloadFailed(const YKapiFriendlyError& error) {
    fCurrentTask = nullptr;
    if (fOnFailed)
        fOnFailed(error);
}

void TWizardDownloadProductFrame::resizeEvent(QResizeEvent* event) {
    TWizardFrame::resizeEvent(event);
    // Only the x position changes. At the design width the label returns to x 362.
    fProgressLabel->move(width() - ProgressLabelRightMargin - fProgressLabel->width(), fProgressLabel->y());
}

// A non-empty question makes the window ask before Cancel or the close box stops the download.
QString TWizardDownloadProductFrame::StopQuestion() const {
    return StopDownloadQuestion;
}
