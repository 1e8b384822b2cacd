/*
 * Builds each failure from a fixed sentence, so the throwing code picks a named reason instead of
 * spelling text. Equality compares those sentences, so two reasons given the same wording could no
 * longer be told apart. Just the missing-key message is assembled at run time.
 */
#include "ReadingFailure.h"

#include "ProviderText.h"
#include "StepsText.h"
#include "TransportText.h"

namespace tavlen {

ReadingFailure ReadingFailure::fieldIdentity()
{
    return ReadingFailure(provider_text::fieldIdentity);
}

ReadingFailure ReadingFailure::fieldName()
{
    return ReadingFailure(provider_text::fieldName);
}

ReadingFailure ReadingFailure::invalidReadings()
{
    return ReadingFailure(provider_text::invalidReadings);
}

ReadingFailure ReadingFailure::fieldsNotFound()
{
    return ReadingFailure(provider_text::fieldsNotFound);
}

ReadingFailure ReadingFailure::fieldsUncertain()
{
    return ReadingFailure(provider_text::fieldsUncertain);
}

ReadingFailure ReadingFailure::regionOutsideScreenshot()
{
    return ReadingFailure(provider_text::regionOutsideScreenshot);
}

ReadingFailure ReadingFailure::regionNotPrepared()
{
    return ReadingFailure(provider_text::regionNotPrepared);
}

ReadingFailure ReadingFailure::missingAPIKey(ModelSelection::Provider provider)
{
    std::string message(provider_text::cloudMissingKeyStart);
    // Nothing is inserted at the seams, so spacing around the label has to come from the joined
    // pieces.
    message.append(ModelSelection::label(provider)).append(provider_text::cloudMissingKeyEnd);
    // The exception keeps its own copy of the text, so the local string may go.
    return ReadingFailure(message);
}

ReadingFailure ReadingFailure::screenshotUnreadable()
{
    return ReadingFailure(steps_text::screenshotUnreadable);
}

ReadingFailure ReadingFailure::screenshotTooLarge()
{
    return ReadingFailure(steps_text::screenshotTooLarge);
}

} // namespace tavlen
