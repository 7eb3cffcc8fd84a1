# The task editor: one include per feature folder.
include(${CMAKE_CURRENT_LIST_DIR}/form/files.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/date/files.cmake)
