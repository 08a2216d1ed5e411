// Round trip of a host command from the page in the real web view: the
// program's invoke("greet") against a bare WebKitGTK script message answered
// at once, both on the program's own page in the same run (the test twin adds
// the bare handler). The page times batches of 1,000 sequential and 1,000
// concurrent calls; each benchmark repetition is one batch, reported as time
// per call, with median and p99 over the batches. It also times greet right
// behind a 200,000-member message without the key, and reads the host's
// memory (resident and proportional set size) before and after 600,000
// messages without the key, and after the page that posted them reloads.
//
// Needs a display and a session bus: run it through bench/commands_roundtrip.sh.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr int kBatches = 30;

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

fs::path self_path() { return fs::read_symlink("/proc/self/exe"); }

// The page script, with the number of batches filled in, written to a file.
fs::path roundtrip_script(const std::string& route) {
  std::string text = read_text(fs::path(__FILE__).parent_path() / "probes" / "commands_roundtrip.js");
  auto at = text.find("@BATCHES@");
  if (at != std::string::npos) text.replace(at, 9, std::to_string(kBatches));
  for (at = text.find("@ROUTE@"); at != std::string::npos; at = text.find("@ROUTE@")) text.replace(at, 7, route);
  fs::path out = fs::temp_directory_path() / ("tovrik-roundtrip-" + std::to_string(getpid()) + ".js");
  std::ofstream(out) << text;
  return out;
}

// A size in kB from a /proc file of the process, in bytes.
long proc_bytes(pid_t pid, const char* file, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(field.size())) * 1024;
  }
  return 0;
}

long resident_bytes(pid_t pid) { return proc_bytes(pid, "status", "VmRSS:"); }
long proportional_bytes(pid_t pid) { return proc_bytes(pid, "smaps_rollup", "Pss:"); }

struct Memory {
  long host_rss = 0, host_pss = 0, web_rss = 0;
};

// The program's web process: its child whose name says so.
pid_t web_process_of(pid_t parent) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string stat = read_text(entry.path() / "stat");
    auto close = stat.rfind(')');
    if (close == std::string::npos || stat.find("WebKitWebProces") == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    std::string state;
    pid_t ppid = 0;
    rest >> state >> ppid;
    if (ppid == parent) return std::stoi(name);
  }
  return 0;
}

struct Run {
  Json report;
  std::map<std::string, Memory> memory;  // by phase
};

// Runs the test twin with the page script and reads its reports until the last.
std::optional<Run> run_program(const fs::path& program, const fs::path& script) {
  int out[2];
  if (pipe(out) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  env.push_back("TOVRIK_PROBE_SCRIPT=" + script.string());
  env.push_back("TOVRIK_PROBE_BARE=1");
  std::string path = program.string();
  std::vector<char*> args{path.data(), nullptr}, envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, args[0], &actions, &attr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    return std::nullopt;
  }
  std::optional<Run> result;
  Run run;
  Json drops;
  FILE* in = fdopen(out[0], "r");
  char* line = nullptr;
  size_t size = 0;
  while (getline(&line, &size, in) > 0) {
    std::string text(line);
    if (text.rfind("PROBE ", 0) != 0) continue;
    Json j = Json::parse(text.substr(6), nullptr, false);
    if (!j.is_object()) continue;
    if (j.value("name", "") == "memory") {
      std::string phase = j.value("phase", "");
      run.memory[phase] = {resident_bytes(pid), proportional_bytes(pid), resident_bytes(web_process_of(pid))};
      if (j.contains("drops")) drops = j["drops"];
      if (phase == "reloaded") {
        run.report["drops"] = drops;
        result = std::move(run);
        break;
      }
    } else if (j.value("name", "") == "roundtrip") {
      run.report = j;
    }
  }
  free(line);
  fclose(in);
  kill(-pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  return result;
}

std::map<std::string, std::vector<double>> batches;  // "settings/sequential/program" -> ms per batch

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void collect() {
  fs::path build = self_path().parent_path().parent_path();
  // The dashboard keeps an icon spinning, so the web process paints all the
  // time; the settings page is still. Both are measured.
  for (const auto& [name, route] : {std::pair{"dashboard", "/"}, std::pair{"settings", "/settings"}}) {
    fs::path script = roundtrip_script(route);
    std::optional<Run> run = run_program(build / "tovrik-desktop-probe", script);
    fs::remove(script);
    if (!run) {
      std::fprintf(stderr, "no report from the %s page\n", name);
      continue;
    }
    const Json& report = run->report;
    std::fprintf(stderr, "%s page answered: %s and %s\n", name, report["answer"].dump().c_str(),
                 report["bareAnswer"].dump().c_str());
    for (const char* mode : {"sequential", "concurrent"}) {
      for (const char* side : {"program", "bare"}) {
        batches[std::string(name) + "/" + mode + "/" + side] = report[mode][side].get<std::vector<double>>();
      }
      // Each program batch against the bare batch run next to it, so that
      // the load of the machine at the time weighs on both alike.
      auto program = report[mode]["program"].get<std::vector<double>>();
      auto bare = report[mode]["bare"].get<std::vector<double>>();
      std::vector<double> ratios;
      for (size_t i = 0; i < std::min(program.size(), bare.size()); ++i) {
        if (bare[i] > 0) ratios.push_back(program[i] / bare[i]);
      }
      std::fprintf(stderr, "%s %s: invoke / bare script message = %.2f (median of paired batches; %.2f of medians)\n",
                   name, mode, median(ratios), median(program) / median(bare));
    }
    const Json& flood = report["flood"];
    std::fprintf(stderr,
                 "%s: greet alone %.2f ms; right behind a %d-member message without the key (%.1f MB) %.2f ms; "
                 "a bare message behind the same text %.2f ms (medians)\n",
                 name, median(flood["alone"].get<std::vector<double>>()), flood["members"].get<int>(),
                 flood["bytes"].get<double>() / 1e6, median(flood["behindKeyless"].get<std::vector<double>>()),
                 median(flood["bareBehindLarge"].get<std::vector<double>>()));
    if (run->memory.count("before") && run->memory.count("after") && report["drops"].is_number()) {
      auto mb = [](long bytes) { return static_cast<double>(bytes) / 1e6; };
      std::fprintf(stderr, "%s: host RSS / PSS, web process RSS (MB):\n", name);
      for (const char* phase : {"before", "after", "reloaded"}) {
        const Memory& m = run->memory[phase];
        std::string label = std::string(phase) == "after"      ? "after " + report["drops"].dump() + " calls without the key"
                            : std::string(phase) == "reloaded" ? "after the page reloaded"
                                                               : "before";
        std::fprintf(stderr, "  %-40s %7.1f / %6.1f   %7.1f\n", label.c_str(), mb(m.host_rss), mb(m.host_pss),
                     mb(m.web_rss));
      }
    }
  }
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t rank = static_cast<size_t>(std::ceil(p * static_cast<double>(v.size())));
  return v[std::clamp<size_t>(rank, 1, v.size()) - 1];
}

void register_benchmarks() {
  for (auto& [name, times] : batches) {
    auto* b = benchmark::RegisterBenchmark(("roundtrip/" + name).c_str(), [&times = times](benchmark::State& state) {
      static std::map<const void*, size_t> next;
      size_t& i = next[&times];
      for (auto _ : state) {
        // One batch per repetition, reported as time per call.
        state.SetIterationTime(times[i % times.size()] / 1000.0 / 1000.0);
      }
      ++i;
      state.counters["batch_ms"] = times[(i - 1) % times.size()];
    });
    b->UseManualTime()
        ->Iterations(1)
        ->Repetitions(static_cast<int>(times.size()))
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMicrosecond)
        ->ComputeStatistics("p99", [](const std::vector<double>& v) { return percentile(v, 0.99); });
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  collect();
  if (batches.empty()) return 1;
  register_benchmarks();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
