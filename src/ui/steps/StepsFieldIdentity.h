#pragma once

// moc cannot parse the C++20 standard headers these pull in; it needs none of them.
#ifndef Q_MOC_RUN
#include "StepsField.h"
#endif

#include <QString>

#include <optional>

namespace tavlen::ui {

// The identity (FieldIdentity.h) of a step's input: the step, the Read field it belongs to where it has one, and its
// role there ("url", "fieldName", "fieldType").
QString stepsFieldIdentity(const Uuid& stepID, const QString& role, const std::optional<Uuid>& fieldID = std::nullopt);
QString stepsFieldIdentity(const StepsField& field);

} // namespace tavlen::ui
