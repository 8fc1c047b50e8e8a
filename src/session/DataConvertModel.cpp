/*
 * The default log description is the fixed prefix followed by the object's runtime class name.
 */
#include "session/DataConvertModel.h"

void TDataConvertModel::Describe(std::string& text) {
    text = "DataConvertModel class " + TRttiUtil::GetClassName(this);
}
