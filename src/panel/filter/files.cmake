# The category filter strip beside the tab pills.
moxiwell_sources(
  category_filter.h category_filter.cpp
)
moxiwell_qml(CategoryFilter.qml)
