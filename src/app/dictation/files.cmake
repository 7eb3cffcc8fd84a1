# Dictation: permissions, recognition state and the text callback.
moxiwell_sources(dictation.h dictation.cpp)
