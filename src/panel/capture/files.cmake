# The capture field: the quick-add line, its chips, the mic button and the composer.
moxiwell_sources(capture_model.h capture_model.cpp)
moxiwell_qml(CaptureField.qml CaptureRow.qml CaptureCircle.qml MicButton.qml ParsedChips.qml)
