/*
 * Builds the eight part packages of a wizard through the window factory from the session's convert
 * type, then binds them all to one form.
 */
#include "ui/wizard/UIPackage.h"

#include "ui/wizard/SessionWindowFactory.h"

TConvertUIPackage::TConvertUIPackage(TConvertTypeOptions* options, TSessionWindowFactory& factory)
    : FConvertTypeOptions(options) {
    FSourceArea = factory.NewSourceAreaUIPackage(*options);
    FDestArea = factory.NewDestAreaUIPackage(*options);
    FItemMap = factory.NewItemMapUIPackage(*options);
    FFieldMap = factory.NewFieldMapUIPackage(*options);
    FPreview = factory.NewPreviewUIPackage(*options);
    // Row selection and miscellaneous parts come by class name, not from the convert type options.
    FRowsSelect = factory.NewPartUIPackage("TConvertRowsSelectUIPackage");
    FExecute = factory.NewExecuteUIPackage(*options);
    FMisc = factory.NewPartUIPackage("TConvertMiscUIPackage");
}

TConvertUIPackage::~TConvertUIPackage() = default;

void TConvertUIPackage::Bind(QWidget* form) {
    // The base records the form first, so Form() is set before any part binds.
    TUIPackage::Bind(form);
    for (TPartUIPackage* part : {FSourceArea.get(), FDestArea.get(), FItemMap.get(), FFieldMap.get(), FPreview.get(),
                                 FRowsSelect.get(), FExecute.get(), FMisc.get()})
        part->Bind(form);
}
