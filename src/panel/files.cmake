# The panel views: one include per feature folder.
include(${CMAKE_CURRENT_LIST_DIR}/capture/files.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/filter/files.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/row/files.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/root/files.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/tiles/files.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/list/files.cmake)
