add_project_bench(samplecommune SOURCES samplecommune.cpp LIBS samples_gen)
