# The tab pills and the category filter above the task list.
moxiwell_sources(
  category_filter.h category_filter.cpp
  tab_pills.h tab_pills.cpp
)
moxiwell_qml(CategoryFilter.qml TabPills.qml)
