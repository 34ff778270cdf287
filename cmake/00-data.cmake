# The umbrella target of every built data file. Topic files add their outputs
# with add_dependencies(kor_data <their target>).
add_custom_target(kor_data ALL)
