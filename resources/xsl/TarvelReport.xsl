<?xml version="1.0" encoding="UTF-8"?>
<!--
  TarvelReport.xsl: the default style sheet of TarvelModel reports.

  Turns a report into one HTML page: for each execution its name, version
  and status; its option groups with their options, values and defaults;
  the objects handled, with type, OID, class name, operation, properties and
  attributes; the notifications, coloured and counted by severity; the
  metrics; the data sources with their object classes and class attributes.

  XSLT 1.0 only, so that libxslt (xsltproc) and web browsers apply it.
-->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">

  <xsl:output method="html" encoding="UTF-8" indent="yes"
              doctype-public="-//W3C//DTD HTML 4.01//EN"
              doctype-system="http://www.w3.org/TR/html4/strict.dtd"/>

  <!-- References between nodes hold the "Id" of the node referred to. -->
  <xsl:key name="node-by-id" match="*[@Id]" use="@Id"/>

  <!-- The attributes that every object element may carry; any other one is
       an attribute written in the compact form (option bit 1). -->
  <xsl:variable name="objectAttributes"
                select="'|Id|Name|isLocked|Hidden|Sensitive|Inactive|Deleted|Private|Oid|class|prop|oper|type|from|to|'"/>

  <xsl:template match="/">
    <html>
      <head>
        <title>
          <xsl:text>Transfer report</xsl:text>
          <xsl:if test="//Execution[@Name]">
            <xsl:text>: </xsl:text>
            <xsl:value-of select="(//Execution/@Name)[1]"/>
          </xsl:if>
        </title>
        <style type="text/css">
          body { font-family: sans-serif; font-size: 10pt; margin: 1em 2em; color: #222; }
          h1 { font-size: 16pt; border-bottom: 2px solid #456; padding-bottom: 4px; }
          h2 { font-size: 13pt; color: #345; margin-top: 1.6em; }
          h3 { font-size: 11pt; color: #456; }
          table { border-collapse: collapse; margin: 0.4em 0 1em 0; }
          th, td { border: 1px solid #bbb; padding: 2px 6px; text-align: left; vertical-align: top; }
          th { background: #e4e9ef; }
          .status-Succeeded { color: #176a17; font-weight: bold; }
          .status-Warning { color: #a86400; font-weight: bold; }
          .status-Error, .status-Abort { color: #b00000; font-weight: bold; }
          .sev-Trace { background: #f4f4f4; color: #666; }
          .sev-Debug { background: #eef2f8; color: #446; }
          .sev-Info { background: #e8f3ff; color: #124a80; }
          .sev-Warning { background: #fff4d6; color: #8a5a00; }
          .sev-Error { background: #ffe1e1; color: #a00000; }
          .sev-Fatal { background: #b00000; color: #fff; font-weight: bold; }
          .empty { color: #888; font-style: italic; }
        </style>
      </head>
      <body>
        <h1>Transfer report</h1>
        <xsl:choose>
          <xsl:when test="//Execution">
            <xsl:apply-templates select="//Execution"/>
          </xsl:when>
          <xsl:otherwise>
            <!-- A report saved from below an execution: its content alone. -->
            <xsl:call-template name="content">
              <xsl:with-param name="scope" select="/*"/>
            </xsl:call-template>
          </xsl:otherwise>
        </xsl:choose>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="Execution">
    <h2>
      <xsl:text>Execution </xsl:text>
      <xsl:value-of select="@Name"/>
    </h2>
    <table class="execution">
      <tr><th>Name</th><td class="execution-name"><xsl:value-of select="@Name"/></td></tr>
      <tr><th>Version</th><td class="execution-version"><xsl:value-of select="@version"/></td></tr>
      <tr>
        <th>Status</th>
        <td class="status-{@status}"><xsl:value-of select="@status"/></td>
      </tr>
    </table>
    <xsl:call-template name="content">
      <xsl:with-param name="scope" select="."/>
    </xsl:call-template>
  </xsl:template>

  <!-- Everything below scope, except what lies in a nested execution. -->
  <xsl:template name="content">
    <xsl:param name="scope"/>
    <xsl:variable name="id" select="generate-id($scope)"/>
    <xsl:variable name="optionSets"
                  select="$scope/descendant-or-self::OptionSet[generate-id(ancestor-or-self::Execution[1]) = $id or not(ancestor-or-self::Execution)]"/>
    <xsl:variable name="objects"
                  select="$scope/descendant-or-self::*[self::Object or self::BaseObject or self::Mapping][generate-id(ancestor::Execution[1]) = $id or not(ancestor::Execution)]"/>
    <xsl:variable name="notifications"
                  select="$scope/descendant-or-self::Notification[generate-id(ancestor::Execution[1]) = $id or not(ancestor::Execution)]"/>
    <xsl:variable name="metrics"
                  select="$scope/descendant-or-self::Metric[generate-id(ancestor::Execution[1]) = $id or not(ancestor::Execution)]"/>
    <xsl:variable name="dataSources"
                  select="$scope/descendant-or-self::DataSource[generate-id(ancestor::Execution[1]) = $id or not(ancestor::Execution)]"/>

    <h3>Options</h3>
    <xsl:choose>
      <xsl:when test="$optionSets">
        <xsl:apply-templates select="$optionSets"/>
      </xsl:when>
      <xsl:otherwise><p class="empty">No option.</p></xsl:otherwise>
    </xsl:choose>

    <h3>Objects</h3>
    <xsl:choose>
      <xsl:when test="$objects">
        <table class="objects">
          <tr>
            <th>Object</th><th>Type</th><th>OID</th><th>Class</th><th>Operation</th>
            <th>Properties</th><th>Attributes</th>
          </tr>
          <xsl:apply-templates select="$objects"/>
        </table>
      </xsl:when>
      <xsl:otherwise><p class="empty">No object.</p></xsl:otherwise>
    </xsl:choose>

    <h3>Notifications</h3>
    <xsl:choose>
      <xsl:when test="$notifications">
        <table class="severity-counts">
          <tr><th>Severity</th><th>Count</th></tr>
          <xsl:call-template name="severity-count">
            <xsl:with-param name="notifications" select="$notifications"/>
            <xsl:with-param name="severity" select="'Fatal'"/>
          </xsl:call-template>
          <xsl:call-template name="severity-count">
            <xsl:with-param name="notifications" select="$notifications"/>
            <xsl:with-param name="severity" select="'Error'"/>
          </xsl:call-template>
          <xsl:call-template name="severity-count">
            <xsl:with-param name="notifications" select="$notifications"/>
            <xsl:with-param name="severity" select="'Warning'"/>
          </xsl:call-template>
          <xsl:call-template name="severity-count">
            <xsl:with-param name="notifications" select="$notifications"/>
            <xsl:with-param name="severity" select="'Info'"/>
          </xsl:call-template>
          <xsl:call-template name="severity-count">
            <xsl:with-param name="notifications" select="$notifications"/>
            <xsl:with-param name="severity" select="'Debug'"/>
          </xsl:call-template>
          <xsl:call-template name="severity-count">
            <xsl:with-param name="notifications" select="$notifications"/>
            <xsl:with-param name="severity" select="'Trace'"/>
          </xsl:call-template>
        </table>
        <table class="notifications">
          <tr><th>Severity</th><th>Code</th><th>Message</th><th>About</th></tr>
          <xsl:apply-templates select="$notifications"/>
        </table>
      </xsl:when>
      <xsl:otherwise><p class="empty">No notification.</p></xsl:otherwise>
    </xsl:choose>

    <h3>Metrics</h3>
    <xsl:choose>
      <xsl:when test="$metrics">
        <table class="metrics">
          <tr><th>Metric</th><th>Label</th><th>Type</th><th>Value</th></tr>
          <xsl:apply-templates select="$metrics"/>
        </table>
      </xsl:when>
      <xsl:otherwise><p class="empty">No metric.</p></xsl:otherwise>
    </xsl:choose>

    <h3>Data sources</h3>
    <xsl:choose>
      <xsl:when test="$dataSources">
        <xsl:apply-templates select="$dataSources"/>
      </xsl:when>
      <xsl:otherwise><p class="empty">No data source.</p></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- ==== Options ======================================================= -->

  <xsl:template match="OptionSet">
    <table class="option-set">
      <tr>
        <th colspan="4" class="option-set-name">
          <xsl:value-of select="@Name"/>
          <xsl:if test="@nls">
            <xsl:text> (</xsl:text><xsl:value-of select="@nls"/><xsl:text>)</xsl:text>
          </xsl:if>
        </th>
      </tr>
      <tr><th>Option</th><th>Label</th><th>Value</th><th>Default</th></tr>
      <xsl:for-each select="Option">
        <tr class="option">
          <td class="option-name"><xsl:value-of select="@Name"/></td>
          <td><xsl:value-of select="@nls"/></td>
          <td class="option-value"><xsl:call-template name="values"/></td>
          <td class="option-default"><xsl:value-of select="@default"/></td>
        </tr>
      </xsl:for-each>
    </table>
  </xsl:template>

  <!-- ==== Objects ======================================================= -->

  <xsl:template match="Object | BaseObject | Mapping">
    <tr class="object">
      <td class="object-name"><xsl:value-of select="@Name"/></td>
      <td class="object-type"><xsl:value-of select="@type"/></td>
      <td class="object-oid"><xsl:value-of select="@Oid"/></td>
      <td class="object-class">
        <xsl:if test="@class">
          <xsl:variable name="class" select="key('node-by-id', @class)"/>
          <xsl:choose>
            <xsl:when test="$class/@Name"><xsl:value-of select="$class/@Name"/></xsl:when>
            <xsl:otherwise>
              <xsl:text>#</xsl:text><xsl:value-of select="@class"/>
            </xsl:otherwise>
          </xsl:choose>
        </xsl:if>
      </td>
      <td class="object-operation"><xsl:value-of select="@oper"/></td>
      <td class="object-properties"><xsl:value-of select="normalize-space(@prop)"/></td>
      <td class="object-attributes">
        <xsl:for-each select="Attribute">
          <div class="attribute">
            <span class="attribute-name"><xsl:value-of select="@Name"/></span>
            <xsl:text> = </xsl:text>
            <span class="attribute-value"><xsl:call-template name="values"/></span>
          </div>
        </xsl:for-each>
        <!-- The compact form: attributes as attributes of the element. -->
        <xsl:for-each select="@*[not(contains($objectAttributes, concat('|', name(), '|')))]">
          <div class="attribute">
            <span class="attribute-name"><xsl:value-of select="name()"/></span>
            <xsl:text> = </xsl:text>
            <span class="attribute-value"><xsl:value-of select="."/></span>
          </div>
        </xsl:for-each>
      </td>
    </tr>
  </xsl:template>

  <!-- ==== Notifications ================================================= -->

  <xsl:template name="severity-count">
    <xsl:param name="notifications"/>
    <xsl:param name="severity"/>
    <xsl:variable name="count" select="count($notifications[@Sev = $severity])"/>
    <xsl:if test="$count &gt; 0">
      <tr class="sev-{$severity}">
        <td><xsl:value-of select="$severity"/></td>
        <td class="severity-count"><xsl:value-of select="$count"/></td>
      </tr>
    </xsl:if>
  </xsl:template>

  <xsl:template match="Notification">
    <tr class="sev-{@Sev}">
      <td class="notification-severity"><xsl:value-of select="@Sev"/></td>
      <td class="notification-name"><xsl:value-of select="@Name"/></td>
      <td class="notification-message"><xsl:value-of select="@msg"/></td>
      <td class="notification-about"><xsl:value-of select="../@Name"/></td>
    </tr>
  </xsl:template>

  <!-- ==== Metrics ======================================================= -->

  <xsl:template match="Metric">
    <tr class="metric">
      <td class="metric-name"><xsl:value-of select="@Name"/></td>
      <td><xsl:value-of select="@nls"/></td>
      <td class="metric-type"><xsl:value-of select="@type"/></td>
      <td class="metric-value"><xsl:call-template name="values"/></td>
    </tr>
  </xsl:template>

  <!-- The value(s) of a metric element: its "value" attribute, or one per
       "value" child (multi-valued metrics), separated by commas. -->
  <xsl:template name="values">
    <xsl:choose>
      <xsl:when test="@isSet = 'F'"><span class="empty">not set</span></xsl:when>
      <xsl:when test="@value">
        <xsl:value-of select="@value"/>
        <xsl:if test="@local">
          <xsl:text> (</xsl:text><xsl:value-of select="@local"/><xsl:text>)</xsl:text>
        </xsl:if>
      </xsl:when>
      <xsl:otherwise>
        <xsl:for-each select="value">
          <xsl:if test="position() &gt; 1"><xsl:text>, </xsl:text></xsl:if>
          <xsl:value-of select="@value"/>
          <xsl:if test="@local">
            <xsl:text> (</xsl:text><xsl:value-of select="@local"/><xsl:text>)</xsl:text>
          </xsl:if>
        </xsl:for-each>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- ==== Data sources ================================================== -->

  <xsl:template match="DataSource">
    <table class="data-source">
      <tr>
        <th colspan="3" class="data-source-name">
          <xsl:value-of select="@Name"/>
          <xsl:if test="string(@type) != ''">
            <xsl:text> (</xsl:text><xsl:value-of select="@type"/><xsl:text>)</xsl:text>
          </xsl:if>
        </th>
      </tr>
      <xsl:choose>
        <xsl:when test="ClassObject">
          <tr><th>Class</th><th>Type</th><th>Class attributes</th></tr>
          <xsl:for-each select="ClassObject">
            <tr class="class">
              <td class="class-name"><xsl:value-of select="@Name"/></td>
              <td class="class-type"><xsl:value-of select="@type"/></td>
              <td>
                <xsl:for-each select="ClassAttr">
                  <div class="class-attribute">
                    <span class="class-attribute-name"><xsl:value-of select="@Name"/></span>
                    <xsl:text> : </xsl:text>
                    <span class="class-attribute-type"><xsl:value-of select="@type"/></span>
                    <xsl:if test="@alias">
                      <xsl:text> (</xsl:text><xsl:value-of select="@alias"/><xsl:text>)</xsl:text>
                    </xsl:if>
                  </div>
                </xsl:for-each>
              </td>
            </tr>
          </xsl:for-each>
        </xsl:when>
        <xsl:otherwise>
          <tr><td colspan="3" class="empty">No class.</td></tr>
        </xsl:otherwise>
      </xsl:choose>
    </table>
  </xsl:template>

</xsl:stylesheet>
