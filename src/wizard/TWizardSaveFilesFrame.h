#pragma once

#include "TWizardFrame.h"
#include "WizardPageCallbacks.h"

class TSpinner;

// The progress page that saves the installation files into their folder in the background.
// Back or closing the window cancels the saving, which then takes back what it placed.
class TWizardSaveFilesFrame final : public TWizardFrame {
    Q_OBJECT

public:
    // Files and a folder path are required.
    TWizardSaveFilesFrame(YKapiFileList files, QString folderPath, TSaveFilesDone done,
                          TSaveFilesFailed failed, QWidget* parent = nullptr);
    ~TWizardSaveFilesFrame() override;

    void Presented() override;
    void Canceled() override;
    [[nodiscard]] QString StopQuestion() const override;

private:
    const YKapiFileList fFiles;
    const QString fTargetFolderPath;
    const TSaveFilesDone fOnDone;
    const TSaveFilesFailed fOnFailed;
    YKapiTask fCurrentTask;

    TSpinner* fSpinnerImage;
};
