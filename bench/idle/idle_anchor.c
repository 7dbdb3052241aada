/* The idle benchmark's anchor: the least a WebKitGTK application does to show a page. One window
 * of the main window's size with a static page and nothing else: no bridge, no tray, no timers.
 *
 *   idle-anchor SCRIPT_FILE
 *
 * SCRIPT_FILE runs in the page once it has loaded; the page reports through the script message
 * handler "anchor", and each report prints on standard output as "[idle-anchor] report " and its
 * JSON, as the stand-in build prints its page scripts' reports. */
#include <gtk/gtk.h>
#include <stdio.h>
#include <webkit2/webkit2.h>

static const char kPage[] =
    "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Anchor</title>"
    "<style>body{font-family:sans-serif;margin:0;display:flex;flex-direction:column;"
    "align-items:center;justify-content:center;min-height:100vh;gap:12px}"
    "button{width:280px;height:40px;border-radius:8px;border:1px solid #ccc;background:#fff}"
    "</style></head><body><h1>Welcome</h1><p>Sign in to continue</p>"
    "<button>Continue with Google</button><button>Continue with Apple</button>"
    "<button>Continue with Email</button></body></html>";

static char* script_text;

static void on_report(WebKitUserContentManager* manager, WebKitJavascriptResult* result,
                      gpointer data) {
  (void)manager;
  (void)data;
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  char* json = jsc_value_to_json(value, 0);
  printf("[idle-anchor] report %s\n", json);
  g_free(json);
}

static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  (void)data;
  if (event != WEBKIT_LOAD_FINISHED) return;
  webkit_web_view_evaluate_javascript(view, script_text, -1, NULL, NULL, NULL, NULL, NULL);
}

int main(int argc, char** argv) {
  setvbuf(stdout, NULL, _IOLBF, 0);
  if (argc != 2) {
    fprintf(stderr, "usage: idle-anchor SCRIPT_FILE\n");
    return 2;
  }
  GError* error = NULL;
  if (!g_file_get_contents(argv[1], &script_text, NULL, &error)) {
    fprintf(stderr, "idle-anchor: %s\n", error->message);
    g_error_free(error);
    return 1;
  }
  gtk_init(&argc, &argv);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-received::anchor", G_CALLBACK(on_report), NULL);
  webkit_user_content_manager_register_script_message_handler(content, "anchor");
  GtkWidget* view = webkit_web_view_new_with_user_content_manager(content);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), NULL);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 450, 800);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), kPage, "about:blank");
  gtk_widget_show_all(window);
  gtk_main();
  g_free(script_text);
  return 0;
}
