// Round trip of a host command from the page in the real web view: the
// program's invoke("greet") against a bare WebKitGTK script message that is
// answered at once. The page times batches of 1,000 sequential and 1,000
// concurrent calls; each benchmark repetition is one batch, reported as
// time per call, with median and p99 over the batches.
//
// Needs a display and a session bus: run it through bench/commands_roundtrip.sh.
// With --bare-page it is itself the bare web view (a child of the benchmark).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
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

// ---- The bare web view: a script message answered at once.
gboolean on_bare_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer) {
  char* text = jsc_value_to_string(value);
  if (text[0] == '{') {  // the page's report
    std::printf("REPORT %s\n", text);
    std::fflush(stdout);
    _exit(0);
  }
  g_free(text);
  JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), "{\"ok\":\"Hello, Tovrik User!\"}");
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  return TRUE;
}

int bare_page(const char* script_path) {
  gtk_init(nullptr, nullptr);
  WebKitUserContentManager* ucm = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(ucm, "bare", nullptr);
  g_signal_connect(ucm, "script-message-with-reply-received::bare", G_CALLBACK(on_bare_message), nullptr);
  std::string source = read_text(script_path);
  WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(ucm, script);
  GtkWidget* view = webkit_web_view_new_with_user_content_manager(ucm);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Bare");
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), "<!doctype html><html><body>bare</body></html>",
                            "http://localhost/");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}

// ---- Running a page and reading its one report.
std::optional<Json> run_for_report(std::vector<std::string> argv, const std::vector<std::string>& extra_env,
                                   const std::string& prefix) {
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
  env.insert(env.end(), extra_env.begin(), extra_env.end());
  std::vector<char*> args, envp;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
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
  std::optional<Json> result;
  FILE* in = fdopen(out[0], "r");
  char* line = nullptr;
  size_t size = 0;
  while (getline(&line, &size, in) > 0) {
    std::string text(line);
    if (text.rfind(prefix, 0) != 0) continue;
    Json j = Json::parse(text.substr(prefix.size()), nullptr, false);
    if (j.is_object() && j.contains("report")) j = j["report"];
    if (j.is_object() && j.value("name", "") == "roundtrip") {
      result = j;
      break;
    }
  }
  free(line);
  fclose(in);
  kill(-pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  return result;
}

std::map<std::string, std::vector<double>> batches;  // "program/sequential" -> ms per batch

void collect() {
  fs::path build = self_path().parent_path().parent_path();
  // The dashboard keeps an icon spinning, so the web process paints all the
  // time; the settings page is still. Both are measured.
  std::vector<std::pair<std::string, std::optional<Json>>> runs;
  for (const auto& [name, route] : {std::pair{"program-dashboard", "/"}, std::pair{"program-settings", "/settings"}}) {
    fs::path script = roundtrip_script(route);
    runs.emplace_back(name, run_for_report({(build / "tovrik-desktop-probe").string()},
                                           {"TOVRIK_PROBE_SCRIPT=" + script.string()}, "PROBE "));
    fs::remove(script);
  }
  fs::path script = roundtrip_script("/");
  runs.emplace_back("bare", run_for_report({self_path().string(), "--bare-page", script.string()}, {}, "REPORT "));
  fs::remove(script);

  for (auto& [name, report] : runs) {
    if (!report) {
      std::fprintf(stderr, "no report from the %s page\n", name.c_str());
      continue;
    }
    std::fprintf(stderr, "%s page answered: %s\n", name.c_str(), (*report)["answer"].dump().c_str());
    for (const char* mode : {"sequential", "concurrent"}) {
      batches[name + "/" + mode] = (*report)[mode].get<std::vector<double>>();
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
  if (argc == 3 && std::string(argv[1]) == "--bare-page") return bare_page(argv[2]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  collect();
  if (batches.empty()) return 1;
  register_benchmarks();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
