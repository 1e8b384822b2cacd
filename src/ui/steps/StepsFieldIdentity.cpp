/*
 * Builds the text that names a step's input from the step's id, an optional field id and a role.
 * The overload for a StepsField gets its role from the kind through roleOf and hands the parts to
 * the other overload, so an input gets the same spelling by either way.
 */
#include "StepsFieldIdentity.h"

#include "QtText.h"

namespace tavlen::ui {

namespace {

QString roleOf(StepsField::Kind::Case kind)
{
    using Case = StepsField::Kind::Case;
    switch (kind) {
    case Case::model:
        return QStringLiteral("model");
    case Case::timeout:
        return QStringLiteral("timeout");
    case Case::url:
        return QStringLiteral("url");
    case Case::delay:
        return QStringLiteral("delay");
    case Case::viewportWidth:
        return QStringLiteral("viewportWidth");
    case Case::viewportHeight:
        return QStringLiteral("viewportHeight");
    case Case::deviceScaleFactor:
        return QStringLiteral("deviceScaleFactor");
    case Case::fieldName:
        return QStringLiteral("fieldName");
    case Case::fieldInstruction:
        return QStringLiteral("fieldInstruction");
    }
    // A kind with no case above gets an empty role, and its identity then ends in the space after
    // the ids.
    return QString();
}

} // namespace

QString stepsFieldIdentity(const Uuid& stepID, const QString& role, const std::optional<Uuid>& fieldID)
{
    QString identity = QStringLiteral("step ") + toQString(stepID.lowercaseString());
    if (fieldID) {
        identity += QStringLiteral(" field ") + toQString(fieldID->lowercaseString());
    }
    // With step id S and field id F this gives "step S field F fieldName"; with no field id, "step
    // S url".
    return identity + u' ' + role;
}

QString stepsFieldIdentity(const StepsField& field)
{
    return stepsFieldIdentity(field.stepID, roleOf(field.kind.kindCase()), field.kind.fieldID());
}

} // namespace tavlen::ui
