// Every QtWidgets header includes this one first. orvcore is compiled with this
// directory ahead of Qt's own, so a core file that pulls in QtWidgets fails here.
#error "orvcore links Qt6::Core only: this file must not include QtWidgets"
