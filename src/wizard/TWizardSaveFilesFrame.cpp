#include "TWizardSaveFilesFrame.h"

#include "PureAssert.h"
#include "Saving.h"
#include "TSpinner.h"
#include "WizardControls.h"
#include "WizardTexts.h"

#include <QPointer>

TWizardSaveFilesFrame::TWizardSaveFilesFrame(YKapiFileList files, QString folderPath, TSaveFilesDone done,
                                             TSaveFilesFailed failed, QWidget* parent)
    : TWizardFrame(SaveFilesTitle, SaveFilesSubTitle, fpTransient, {}, {}, parent)
    , fFiles(std::move(files))
    , fTargetFolderPath(std::move(folderPath))
    , fOnDone(std::move(done))
    , fOnFailed(std::move(failed))
    , fSpinnerImage(new TSpinner(this)) {
    PURE_ASSERT(fFiles);
    PURE_ASSERT(!fTargetFolderPath.isEmpty());
    Place(fSpinnerImage, u"SpinnerImage", {269, 164});
    fSpinnerImage->Start();
}

// A page destroyed while its saving runs (the window closing) stops it as well; the saving then
// takes back what it placed.
TWizardSaveFilesFrame::~TWizardSaveFilesFrame() {
    if (fCurrentTask)
        fCurrentTask->Cancel();
}

void TWizardSaveFilesFrame::Presented() {
    // The page may be gone when the saving reports: the callbacks hold it by a guarded pointer.
    const QPointer<TWizardSaveFilesFrame> self(this);
    fCurrentTask = SaveFilesToFolder(
        fFiles, fTargetFolderPath,
        [self] {
            if (!self)
                return;
            self->fCurrentTask = nullptr;
            if (self->fOnDone)
                self->fOnDone();
        },
        [self](const YKapiFriendlyError& error) {
            if (!self)
                return;
            self->fCurrentTask = nullptr;
            if (self->fOnFailed)
                self->fOnFailed(error);
        });
}

void TWizardSaveFilesFrame::Canceled() {
    if (fCurrentTask)
        fCurrentTask->Cancel();
}

QString TWizardSaveFilesFrame::StopQuestion() const {
    return StopSavingQuestion;
}
