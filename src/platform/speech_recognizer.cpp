/*
 * Defines the destructors of the two recognition interfaces out of line.
 */
#include "platform/speech_recognizer.h"

namespace moxiwell {

RecognitionTask::~RecognitionTask() = default;
SpeechRecognizer::~SpeechRecognizer() = default;

} // namespace moxiwell
