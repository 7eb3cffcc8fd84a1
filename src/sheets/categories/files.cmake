# The categories sheet: its rules and view-model, and its views.
moxiwell_sources(
  categoryrules.h categoryrules.cpp
  categoriessheetmodel.h categoriessheetmodel.cpp
)
moxiwell_qml(
  CategoryBadge.qml
  CategoryAddRow.qml
  CategoryRow.qml
  CategoryColorRow.qml
  CategoryIconGrid.qml
  CategoryEditor.qml
  CategoriesSheet.qml
)
