# The side sheets: one include per feature folder.
include(${CMAKE_CURRENT_LIST_DIR}/frame/files.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/categories/files.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/settings/files.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/history/files.cmake)
