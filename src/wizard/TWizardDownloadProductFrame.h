#pragma once

#include "TTaskbarProgress.h"
#include "TWizardFrame.h"
#include "WizardPageCallbacks.h"

class QLabel;
class QProgressBar;
class TSpinner;

// The progress page that lets the server prepare the chosen product's download and then
// downloads its files: a spinner while the server prepares, then the amount received and a bar
// in per mille, mirrored on the taskbar button. Back or closing the window cancels the running
// call; a cancelled call reports nothing.
class TWizardDownloadProductFrame final : public TWizardFrame {
    Q_OBJECT

public:
    // The bar's range: the download in per mille.
    static constexpr int ProgressMax = 1000;

    // Product, authorization and session are required.
    TWizardDownloadProductFrame(YKapiProduct product, YKapiAuthorization authorization, YKapiSession session,
                                TProductDownloadDone done, TProductDownloadFailed failed,
                                QWidget* parent = nullptr);
    // Hides the taskbar progress.
    ~TWizardDownloadProductFrame() override;

    void Presented() override;
    void Canceled() override;
    [[nodiscard]] QString StopQuestion() const override;

    // What the taskbar button shows while the page lives.
    [[nodiscard]] const YTaskbarProgress& TaskbarProgress() const noexcept { return fTaskbarProgress; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void PrepareDone(const YKapiFileLinkList& links, const YPureData& installTxiContent,
                     const QString& installStartFileName);
    void DownloadProgress(qint64 total, qint64 received);
    void DownloadDone(const YKapiFileList& files);
    void DownloadFailed(const YKapiFriendlyError& error);
    // A callback that runs the member on this page while it exists.
    template <class... Args>
    [[nodiscard]] std::function<void(Args...)> Guarded(void (TWizardDownloadProductFrame::*member)(Args...));

    const YKapiProduct fProduct;
    const YKapiAuthorization fAuthorization;
    const YKapiSession fSession;
    const TProductDownloadDone fOnDone;
    const TProductDownloadFailed fOnFailed;
    YKapiTask fCurrentTask;
    YTaskbarProgress fTaskbarProgress;
    YPureData fInstallTxiContent;
    QString fInstallStartFileName;

    TSpinner* fSpinnerImage;
    QLabel* fFileNameLabel;
    QLabel* fProgressLabel;
    QProgressBar* fProgressBar;
};
